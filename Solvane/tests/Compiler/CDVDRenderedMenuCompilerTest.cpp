// Rendered menus without the renderer: the render file names, the render folder, and the clearing of
// the render folder after a build (only this project's stale renders go).
#include "Compiler/CDVDRenderedMenuCompiler.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "CompilerTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace CompilerTest;

TEST(RenderedMenuFiles, NamesAreTheChecksumInUpperCaseHexadecimal)
{
    const struct {
        uint64_t sum;
        const char* name;
    } cases[] = {{0, "0.M2V"}, {0x1a2b, "1A2B.M2V"}, {0xFFFFFFFFFFFFFFFFull, "FFFFFFFFFFFFFFFF.M2V"}};
    for (const auto& c : cases) {
        const QString name = CDVDRenderedMenuCompiler::EncodedFileName(c.sum);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_TRUE(CEncodeWrittenRecord::IsCheckSumName(name, QString(), QStringLiteral(".M2V"))) << c.name;
    }
    // A 30 s background at 7 Mbit/s needs its 26,250,000 bytes and a tenth of that again.
    EXPECT_EQ(CDVDTransitionGenerator::RequiredEncodeSpace(uint64_t(CDVDRenderedMenuCompiler::kBackgroundBitRate), 30),
              28875000u);
    // Without a project bundle the renders go into the build's VIDEO_TS folder.
    EXPECT_EQ(CDVDRenderedMenuCompiler::GetRenderPath(nullptr, QStringLiteral("/discs/a/VIDEO_TS")),
              QStringLiteral("/discs/a/VIDEO_TS/Render Data"));
}

TEST(RenderedMenuFiles, OnlyThisProjectsStaleRendersAreRemoved)
{
    QTemporaryDir dir;
    const QString videoTs = dir.filePath(QStringLiteral("VIDEO_TS"));
    const QString renders = CDVDRenderedMenuCompiler::GetRenderPath(nullptr, videoTs);
    // A missing render folder is nothing to clear.
    CEncodeCheckSumTable table;
    EXPECT_EQ(CDVDRenderedMenuCompiler::RemoveUnusedIntermediateFiles(nullptr, videoTs, &table), 0u);
    ASSERT_TRUE(QDir().mkpath(renders));

    const auto file = [&](const char* name) { return QFileInfo(QDir(renders).filePath(QString::fromLatin1(name))).absoluteFilePath(); };
    CEncodeWrittenRecord record(renders, CDVDTransitionGenerator::ProjectKey(nullptr, renders));
    // Written by this project: the current render, a stale one, a file without a render name, a
    // transition render; not written by it: a render-named file of someone else.
    for (const char* name : {"1A2B.M2V", "DEAD.M2V", "notes.txt", "TX_12.M2V"}) {
        writeFile(file(name));
        ASSERT_TRUE(record.Add(file(name)));
    }
    writeFile(file("BEEF.M2V"));
    auto current = std::make_unique<CEncodeCheckSum>();
    current->SetCheckSum(0x1A2B);
    current->SetEncodedFileName(file("1A2B.M2V"));
    table.Add(std::move(current));

    // Without a table nothing is cleared.
    EXPECT_EQ(CDVDRenderedMenuCompiler::RemoveUnusedIntermediateFiles(nullptr, videoTs, nullptr), 0u);
    EXPECT_TRUE(QFileInfo::exists(file("DEAD.M2V")));

    EXPECT_EQ(CDVDRenderedMenuCompiler::RemoveUnusedIntermediateFiles(nullptr, videoTs, &table), 0u);
    EXPECT_TRUE(QFileInfo::exists(file("1A2B.M2V")));
    EXPECT_FALSE(QFileInfo::exists(file("DEAD.M2V")));
    EXPECT_TRUE(QFileInfo::exists(file("BEEF.M2V")));
    EXPECT_TRUE(QFileInfo::exists(file("notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(file("TX_12.M2V")));
    const CEncodeWrittenRecord after(renders, CDVDTransitionGenerator::ProjectKey(nullptr, renders));
    EXPECT_FALSE(after.Contains(file("DEAD.M2V")));
    EXPECT_TRUE(after.Contains(file("1A2B.M2V")));
}
