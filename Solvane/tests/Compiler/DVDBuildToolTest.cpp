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

// --hd builds the stub project as an HD DVD: its title set takes the HD menu format the tool gives it.
TEST(DVDBuildTool, BuildsAnHDStubProject)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/hd");
    const ToolRun run = runTool({QStringLiteral("--hd"), QStringLiteral("--name"), QStringLiteral("HD_DISC"), target});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.endsWith(QStringLiteral("end code: 0x00000000 (status 2)\n"))) << run.output.toStdString();
    const QStringList files = entries(target + QStringLiteral("/HVDVD_TS"));
    for (const char* name : {"HV000I01.IFO", "HV001I01.IFO", "HV001M01.EVO", "HD_DISC.layout"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(name))) << name << " in " << files.join(' ').toStdString();
}
