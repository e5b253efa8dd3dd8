#include "CompilerTestSupport.h"

namespace {

struct MapRun {
    int exitCode;
    QStringList lines;
};

MapRun runMap(const QStringList& arguments)
{
    const CompilerTest::ToolRun run = CompilerTest::runTool(QStringLiteral(DVD_MAP_TOOL), arguments);
    return {run.exitCode, run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

} // namespace

TEST(DVDMapTool, PrintsTheMapOfAFixtureProject)
{
    const MapRun run = runMap({QStringLiteral("--title-set"),
                               QStringLiteral("chapters=3,stories=2,entries=2,menus=2,end=menu"),
                               QStringLiteral("--title-set"),
                               QStringLiteral("track=0,menus=101,scripts=1,prescript=menu")});
    ASSERT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    const QStringList expected = {
        QStringLiteral("title sets: 2, titles: 4, menus: 103, command sequences: 102, VMGM PGCs: 9"),
        QStringLiteral("VTS 1: playlists 3, chapters 3, cells 3, PTTs 7, menus 2 (from 0), "
                       "command sequences 0 (scripts 0)"),
        QStringLiteral("VTS 2: playlists 1, chapters 1, cells 1, PTTs 0, menus 101 (from 2), "
                       "command sequences 102 (scripts 1)"),
        QStringLiteral("title 2: VTS 1 playlist 1, chapters 2, end commands 0, value 0xC100"),
        QStringLiteral("title 4: VTS 2 playlist 0, chapters 1, end commands 0, value 0xC200"),
        QStringLiteral("menu 2: VTS 2, VTSM PGC 8, value 0x0060"),
        QStringLiteral("command sequence 101: VTS 2, VTSM PGC 210, value 0xF866"),
        QStringLiteral("VMGM target PGC 8: menu 0 element 65535, value 0x0020"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(run.lines.contains(line))
            << line.toStdString() << "\n"
            << run.lines.join(QLatin1Char('\n')).toStdString();
    // Title set 2 has 101 menus and 102 command sequences: two routers of each.
    EXPECT_EQ(
        run.lines.filter(QStringLiteral("command-sequence routers 2 at 4, menu routers 2 at 6, menus at 8")).size(),
        1);

    EXPECT_EQ(runMap({QStringLiteral("--title-set"), QStringLiteral("chapters=100")}).lines,
              QStringList{QStringLiteral("map failed: 0xC1030009")});
    EXPECT_EQ(runMap({QStringLiteral("--title-set"), QStringLiteral("colour=blue")}).exitCode, 2);
}
