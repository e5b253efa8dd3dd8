#include "CompilerTestSupport.h"

#include <QRegularExpression>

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

TEST(DVDMapTool, PrintsTheHDMapWithTargetsTransitionsAndDummyDefaults)
{
    // Title set 1: a 1080i track of two chapters, two menus of two buttons each that jump to the
    // first chapter and all play one transition; title set 2: a 720p menu whose button jumps to
    // the first menu, in title set 1.
    const MapRun run = runMap({QStringLiteral("--hd"), QStringLiteral("--languages"), QStringLiteral("2"),
                               QStringLiteral("--title-set"),
                               QStringLiteral("chapters=2,menus=2,buttons=2,button=title,transition=shared"),
                               QStringLiteral("--title-set"),
                               QStringLiteral("track=0,menus=1,buttons=1,button=menu,format=720p")});
    ASSERT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    const QStringList expected = {
        QStringLiteral("title sets: 2, titles: 2, menus: 3, command sequences: 0, VMGM PGCs: 8"),
        // Title set 1: key router 0, resume 1, first-play setup 2, an unnamed block, routers at 4
        // and 5, menus at 6 and 7, the four transition PGCs from 8.
        QStringLiteral("  VTSM: 12 PGCs; root 0, key routers 1, resume 1, first-play setup 2, command-sequence "
                       "routers 1 at 4, menu routers 1 at 5, menus at 6, transitions at 8, command sequences at "
                       "12, go-up at 12"),
        QStringLiteral("VTS 1 dummy: 1920x1080 at 29.97, TV system 2, file HD_still_ntsc_1080i.dat, 92 blocks, 60 "
                       "frames, timecode format 0, title picture 1920x1080 at 29.97, VOBUs (block/frame) 0/0 23/15 "
                       "46/30 69/45"),
        QStringLiteral("VTS 2 dummy: 1280x720 at 59.94, TV system 2, file HD_still_ntsc_720p.dat, 88 blocks, 120 "
                       "frames, timecode format 8, title picture 1280x720 at 59.94, VOBUs (block/frame) 0/0 22/30 "
                       "44/60 66/90"),
        QStringLiteral("menu 0 button 0: title 0 aux 0, word 0xC080; from VTS 1: title 0 aux 0, relay 1, PGC 6"),
        QStringLiteral("menu 1 button 1: title 0 aux 0, word 0xC080; from VTS 1: title 0 aux 0, relay 1, PGC 7"),
        QStringLiteral("menu 2 button 0: menu 0 aux 65535, word 0x0020; from VTS 2: relayed-menu 0 aux 65535, relay "
                       "3, PGC 5"),
        QStringLiteral("VTS 1 transition 0: source menu 0 button 0, PGC 8, VOB entry per language 0 0"),
        QStringLiteral("VTS 1 transition 3: source menu 1 button 1, PGC 11, VOB entry per language 0 0"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(run.lines.contains(line))
            << line.toStdString() << "\n"
            << run.lines.join(QLatin1Char('\n')).toStdString();
    // Four sources, one shared transition video; title set 2 lists none.
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral("^VTS 1 transition \\d+:"))).size(), 4);
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral("^VTS 1 transition VOB 0: .*language 0$"))).size(),
              1);
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral("^VTS (1 transition VOB [1-9]|2 transition)"))).size(),
              0);

    // What the HD build refuses: a transition in a 17th language, a menu beyond the words' reach.
    EXPECT_EQ(runMap({QStringLiteral("--hd"), QStringLiteral("--languages"), QStringLiteral("17"),
                      QStringLiteral("--title-set"), QStringLiteral("menus=1,buttons=1,transition=distinct")})
                  .lines,
              QStringList{QStringLiteral("map failed: 0xC1030029")});
    const MapRun far = runMap({QStringLiteral("--hd"), QStringLiteral("--title-set"), QStringLiteral("menus=1536")});
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_EQ(far.lines, QStringList{QStringLiteral(
                             "refused: Menu_Beyond_Jump_Reach \"Menu 1.1536\" (index 1535): 0xC103000C")});
}
