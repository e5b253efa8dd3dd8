// Rendered menus without the renderer: the render file names, the render folder, the bit rates of the
// two disc formats, the encode that appears under its checksum name only once complete, and the
// clearing of the render folder after a build (only this project's stale renders go).
#include "Compiler/CDVDRenderedMenuCompiler.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/RenderedMenuEncoder.h"
#include "CompilerTestSupport.h"
#include "Pellador/ResourceFile.h"

#include <QFile>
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

TEST(RenderedMenuFiles, BackgroundRatesOfTheTwoDiscFormats)
{
    using R = CRenderedMenuEncoder;
    const struct {
        const R::Rates* rates;
        uint32_t width;
        bool progressive;
        int32_t average, maximum;
    } cases[] = {
        {&R::kDVDVideoRates, 720, false, 7000000, 8000000},
        {&R::kHDDVDRates, 720, false, 7000000, 9000000},
        {&R::kHDDVDRates, 1920, false, 21000000, 27000000},
        {&R::kHDDVDRates, 1440, false, 21000000, 27000000},
        {&R::kHDDVDRates, 720, true, 21000000, 27000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.progressive ? "p" : "i"));
        int32_t average = 0, maximum = 0;
        R::EncodeRates(*c.rates, c.width, c.progressive, average, maximum);
        EXPECT_EQ(average, c.average);
        EXPECT_EQ(maximum, c.maximum);
    }
}

TEST(RenderedMenuFiles, AnEncodeAppearsUnderItsNameOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1A2B.M2V"));
    const QString partial = PartialEncodeFileName(path);
    constexpr int32_t kRenameFailed = 77;
    const struct {
        const char* name;
        int32_t status;     // what the encode answers
        bool writes;        // whether it leaves its file
        bool earlier;       // an earlier file under the name
        int32_t result;
        const char* content; // under the name afterwards, null for no file
    } cases[] = {
        {"finished", 0, true, false, 0, "new"},
        {"finished over an earlier file", 0, true, true, 0, "new"},
        {"stopped", 1, true, false, 1, nullptr},
        {"failed over an earlier file", -3, true, true, -3, "old"},
        {"answered 0 without a file", 0, false, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.earlier)
            writeFile(path, "old");
        writeFile(partial, "stale");
        bool nameFreeWhileEncoding = false;
        const int32_t result = EncodeToCompleteFile(
            path,
            [&](const QString& into) {
                EXPECT_EQ(into, partial);
                EXPECT_FALSE(QFileInfo::exists(into)) << "a stale partial file is not carried on";
                nameFreeWhileEncoding = !QFileInfo::exists(path) || c.earlier;
                if (c.writes) {
                    writeFile(into, "new");
                    writeFile(QAVVimoResourceSidePath(into), "side");
                }
                return c.status;
            },
            kRenameFailed);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(nameFreeWhileEncoding);
        EXPECT_FALSE(QFileInfo::exists(partial));
        EXPECT_FALSE(QFileInfo::exists(QAVVimoResourceSidePath(partial)));
        // The encoder's resource side file goes with the finished file.
        EXPECT_EQ(QFileInfo::exists(QAVVimoResourceSidePath(path)), c.result == 0 && c.writes);
        QFile::remove(QAVVimoResourceSidePath(path));
        if (!c.content) {
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray(c.content));
        }
    }
}
