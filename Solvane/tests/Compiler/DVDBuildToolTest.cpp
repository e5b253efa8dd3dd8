#include "CompilerTestSupport.h"

using namespace CompilerTest;

namespace {

ToolRun runTool(const QStringList& arguments)
{
    return CompilerTest::runTool(QStringLiteral(DVD_BUILD_TOOL), arguments);
}

} // namespace

TEST(DVDBuildTool, BuildsAStubProjectAndPrintsTheLogAndTheEndCode)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/disc");
    const ToolRun ok = runTool({QStringLiteral("--name"), QStringLiteral("CLI_DISC"), target});
    EXPECT_EQ(ok.exitCode, 0) << ok.output.toStdString();
    const QStringList lines = ok.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), messageText(0x41030005, QStringLiteral("CLI_DISC")));
    EXPECT_EQ(lines[lines.size() - 2], messageText(0x41030007));
    EXPECT_EQ(lines.last(), QStringLiteral("end code: 0x00000000 (status 2)"));
    EXPECT_EQ(entries(target + QStringLiteral("/VIDEO_TS")),
              (QStringList{QStringLiteral("CLI_DISC.layout"), QStringLiteral("VIDEO_TS.BUP"), QStringLiteral("VIDEO_TS.IFO"),
                           QStringLiteral("VIDEO_TS.VOB"), QStringLiteral("VTS_01_0.BUP"), QStringLiteral("VTS_01_0.IFO"),
                           QStringLiteral("VTS_01_0.VOB"), QStringLiteral("VTS_01_1.VOB")}));
    EXPECT_TRUE(QDir(target + QStringLiteral("/AUDIO_TS")).exists());
    expectPlayableDisc(target);

    const ToolRun tooMany = runTool({QStringLiteral("--title-sets"), QStringLiteral("0"), QStringLiteral("--titles"),
                                     QStringLiteral("100"), target});
    EXPECT_EQ(tooMany.exitCode, 1);
    EXPECT_TRUE(tooMany.output.contains(QStringLiteral("error: ") + messageText(0xC103000B)));
    EXPECT_TRUE(tooMany.output.endsWith(QStringLiteral("end code: 0xC103000B (status 5)\n")));

    EXPECT_EQ(runTool({}).exitCode, 2);
}
