// A menu of an open project as a player's remote sees it: a disc made through the adapters with one
// still menu (six buttons in two columns and three rows, each going to a title, a chapter or the
// menu itself, a time-out and a go-up target) and three short titles that come back to the menu.
// The model's menu settings reach the compile project's answers; the built disc, played by
// libdvdnav with key presses, lands in each button's target, moves the highlight as the buttons'
// neighbours say, follows go-up and the time-out and comes back at each title's end; the same menu
// authored with dvdauthor and spumux gives the same transcript; with two disc languages each title
// set's menus get a language unit per language; a menu's audio is counted in the title set's menu
// attributes and its PGC when its VOB carries it, and a still menu's is not.
#include "NavMenuDisc.h"
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace CompilerTest;
using namespace NavMenuFixture;

namespace {

class MenuNavigationProject : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
    }

    // Builds the disc into target/VIDEO_TS.
    void build(NavMenuDisc& disc, const QString& target)
    {
        DVDProjectCompileSource source(disc.f.project);
        CCompileController controller(&source, target, nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
        ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB"))) << buildLog().toStdString();
    }
};

// The keys of one walk through the menu: every button's target and back with the menu key, the
// arrows around the grid, go-up, then the time-out and the end of the title it plays.
const char* const kWalk = "activate:1,menu,activate:2,menu,activate:3,menu,activate:4,menu,activate:5,menu,"
                          "activate:6,select:1,down,right,up,left,down,down,right,timeout,end";

// The lines of a transcript that say where the player went and what it highlighted.
QStringList navigation(const QString& transcript)
{
    QStringList lines;
    for (const QString& line : transcript.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("key ")) || line.startsWith(QLatin1String("selected ")) ||
            line.startsWith(QLatin1String("landed ")) || line.startsWith(QLatin1String("still ")) ||
            line.startsWith(QLatin1String("error")) || line.startsWith(QLatin1String("stop")))
            lines << line.trimmed();
    return lines;
}

// The same without what two authoring tools may number differently: the title set a title is in
// and the menu's id in a menu domain.
QStringList comparable(const QStringList& lines)
{
    static const QRegularExpression titleSet(QStringLiteral(" vts=\\d+"));
    static const QRegularExpression menuId(QStringLiteral("^(landed domain=V[MT][SG]?M.* title=0) chapter=\\d+"));
    QStringList out;
    for (QString line : lines)
        out << line.remove(titleSet).replace(menuId, QStringLiteral("\\1"));
    return out;
}

} // namespace

TEST_F(MenuNavigationProject, AnswersTheMenuEntryTimingAndAudioQuestionsFromTheModel)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDMenuInterface menus(p);
    menus.setMenuPreSelectSource(disc.menu, 2);
    menus.setMenuDefaultButton(disc.menu, disc.buttons[3]);
    menus.setMenuUOPs(disc.menu, DVDBitset::createDVDBitsetWithBits(0x00000811u));
    endTurn();
    const DVDOID palette = menus.getMenuColorPaletteID(disc.menu);
    DVDProjectCompileSource source(disc.f.project);

    onWorker([&] {
        EXPECT_EQ(source.getMenuAspectRatio(disc.menu), 0u);
        EXPECT_EQ(source.getMenuPreSelectSource(disc.menu), 2);
        EXPECT_EQ(source.getMenuDefaultButton(disc.menu), disc.buttons[3]);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(source.getMenuDVDButtonIndex(disc.menu, disc.buttons[i]), i);
        EXPECT_EQ(source.getMenuDVDButtonIndex(disc.menu, disc.tracks[0]), -1) << "a track is none of the buttons";
        EXPECT_EQ(source.getMenuUOPs(disc.menu), 0x00000811u);
        EXPECT_TRUE(source.isMenuValidTimeout(disc.menu));
        EXPECT_EQ(source.getMenuTimeoutValue(disc.menu), 2);
        EXPECT_EQ(source.getMenuTimeoutTarget(disc.menu), disc.tracks[2]);
        EXPECT_FALSE(source.isMenuValidLoop(disc.menu)) << "a still menu without audio does not loop";
        EXPECT_FALSE(source.isMenu2Cell(disc.menu, 0));
        EXPECT_EQ(source.getMenuLoopPoint(disc.menu), 0u);
        EXPECT_EQ(source.getMenuMotionStart(disc.menu), 0u);
        EXPECT_EQ(source.getMenuColorPaletteID(disc.menu), isValidOID(palette) ? palette : DVDOID(0));
        EXPECT_EQ(source.getMenuAudioAssetID(disc.menu, 0, 0), 0u) << "the menu has no audio";
        EXPECT_EQ(source.getMenuAudioAssetID(disc.menu, 0, 256), 0u);

        // Ids that name no menu answer the defaults of a project without the menu.
        for (const DVDOID other : {disc.buttons[0], disc.tracks[0], disc.background, DVDOID(0)}) {
            SCOPED_TRACE(other);
            EXPECT_EQ(source.getMenuAspectRatio(other), 0u);
            EXPECT_EQ(source.getMenuPreSelectSource(other), 0);
            EXPECT_EQ(source.getMenuDefaultButton(other), 0u);
            EXPECT_EQ(source.getMenuDVDButtonIndex(other, disc.buttons[0]), -1);
            EXPECT_EQ(source.getMenuUOPs(other), 0u);
            EXPECT_FALSE(source.isMenuValidTimeout(other));
            EXPECT_EQ(source.getMenuTimeoutValue(other), 0);
            EXPECT_FALSE(source.isMenuValidLoop(other));
            EXPECT_FALSE(source.isMenu2Cell(other, 0));
            EXPECT_EQ(source.getMenuColorPaletteID(other), 0u);
            EXPECT_EQ(source.getMenuAudioAssetID(other, 0, 0), 0u);
        }
    });

    // The longest time-out the player can count down is 254 s; 255 would hold the still for ever.
    for (const std::pair<int, int>& values : {std::pair{1, 1}, std::pair{254, 254}, std::pair{255, 254}}) {
        menus.setMenuTimeoutValue(disc.menu, uint8_t(values.first));
        endTurn();
        onWorker([&] { EXPECT_EQ(source.getMenuTimeoutValue(disc.menu), values.second) << values.first; });
    }
}

#ifdef SOLVANE_DVDNAV_PLAY
TEST_F(MenuNavigationProject, RemoteKeysLandInEachButtonsTargetAndFollowGoUpAndTheTimeOut)
{
    NavMenuDisc disc;
    QTemporaryDir target;
    build(disc, target.path());
    if (HasFatalFailure())
        return;

    const ToolRun walk = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {"--keys", kWalk, target.path()});
    ASSERT_EQ(walk.exitCode, 0) << walk.output.toStdString();
    const QStringList lines = navigation(walk.output);
    const QString menu = lines.value(0);
    EXPECT_TRUE(menu.startsWith(QLatin1String("landed domain=VTSM vts=1 "))) << walk.output.toStdString();
    const QStringList expected = {
        menu,
        "key activate:1", "landed domain=VTS vts=1 title=1 chapter=1 cell=1", "key menu", menu,
        "key activate:2", "landed domain=VTS vts=2 title=2 chapter=1 cell=1", "key menu", menu,
        "key activate:3", "landed domain=VTS vts=3 title=3 chapter=1 cell=1", "key menu", menu,
        "key activate:4", "landed domain=VTS vts=1 title=1 chapter=2 cell=2", "key menu", menu,
        "key activate:5", "landed domain=VTS vts=2 title=2 chapter=2 cell=2", "key menu", menu,
        "key activate:6", menu,
        "key select:1", "selected button=1", "key down", "selected button=3", "key right", "selected button=4",
        "key up", "selected button=2", "key left", "selected button=1", "key down", "selected button=3",
        "key down", "selected button=5", "key right", "selected button=6",
        "still seconds=2", "key timeout", "landed domain=VTS vts=3 title=3 chapter=1 cell=1",
        "key end", menu};
    EXPECT_EQ(lines, expected) << walk.output.toStdString();

    // The return key in the menu goes to its go-up target.
    const ToolRun up = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {"--keys", "goup", target.path()});
    ASSERT_EQ(up.exitCode, 0) << up.output.toStdString();
    EXPECT_EQ(navigation(up.output), (QStringList{menu, "key goup", "landed domain=VTS vts=2 title=2 chapter=1 cell=1"}))
        << up.output.toStdString();
}

// Only the titles' own end actions lead back to the menu: the title PGCs' post commands leave the
// title domain the way a player allows, and every title's end lands in the menu.
TEST_F(MenuNavigationProject, EachTitlesOwnEndActionLandsInTheMenu)
{
    NavMenuDisc disc(false);
    QTemporaryDir target;
    build(disc, target.path());
    if (HasFatalFailure())
        return;

    const ToolRun walk = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY),
                                   {"--keys", "activate:1,end,activate:2,end,activate:3,end,activate:4,end", target.path()});
    ASSERT_EQ(walk.exitCode, 0) << walk.output.toStdString();
    const QStringList lines = navigation(walk.output);
    const QString menu = lines.value(0);
    EXPECT_TRUE(menu.startsWith(QLatin1String("landed domain=VTSM vts=1 "))) << walk.output.toStdString();
    EXPECT_EQ(lines, (QStringList{menu,
                                  "key activate:1", "landed domain=VTS vts=1 title=1 chapter=1 cell=1", "key end", menu,
                                  "key activate:2", "landed domain=VTS vts=2 title=2 chapter=1 cell=1", "key end", menu,
                                  "key activate:3", "landed domain=VTS vts=3 title=3 chapter=1 cell=1", "key end", menu,
                                  "key activate:4", "landed domain=VTS vts=1 title=1 chapter=2 cell=2", "key end", menu}))
        << walk.output.toStdString();

    // Each title played on its own from its start ends in the menu as well.
    const ToolRun titles = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {target.path()});
    ASSERT_EQ(titles.exitCode, 0) << titles.output.toStdString();
    EXPECT_EQ(titles.output.count(QRegularExpression(QStringLiteral("^landed domain=VTSM vts=1 "),
                                                     QRegularExpression::MultilineOption)),
              3)
        << titles.output.toStdString();
}

TEST_F(MenuNavigationProject, TheSameMenuAuthoredWithDvdauthorNavigatesAlike)
{
    if (!hasTool("dvdauthor") || !hasTool("spumux"))
        GTEST_SKIP() << "dvdauthor/spumux missing";
    NavMenuDisc disc;
    QTemporaryDir target;
    build(disc, target.path());
    if (HasFatalFailure())
        return;

    // The reference: the same background under the same six boxes as the buttons' highlight, the
    // same neighbours, targets, time-out and title ends, written as dvdauthor and spumux XML.
    QTemporaryDir ref;
    const auto run = [&](const QString& program, const QStringList& arguments) {
        const ToolRun r = runMerged(program, arguments, ref.path());
        EXPECT_EQ(r.exitCode, 0) << program.toStdString() << ": " << r.output.toStdString();
        return r.exitCode == 0;
    };
    QImage boxes(720, 480, QImage::Format_ARGB32);
    boxes.fill(Qt::transparent);
    {
        QPainter painter(&boxes);
        for (int i = 0; i < 6; ++i)
            painter.fillRect(buttonBox(i), Qt::black);
    }
    ASSERT_TRUE(boxes.save(ref.filePath(QStringLiteral("boxes.png"))));
    ASSERT_TRUE(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-loop", "1", "-i", disc.dir.filePath(QStringLiteral("background.png")),
                     "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-frames:v", "15", "-t", "0.5", "-r",
                     "30000/1001", "-pix_fmt", "yuv420p", "-c:v", "mpeg2video", "-b:v", "4M", "-aspect", "4:3",
                     "-c:a", "ac3", "-b:a", "192k", "-f", "dvd", "background.mpg"}));
    ASSERT_TRUE(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi",
                     "-i", "anullsrc=r=48000:cl=stereo", "-frames:v", "60", "-t", "2", "-c:v", "mpeg2video", "-g",
                     "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M", "-aspect", "4:3",
                     "-c:a", "ac3", "-b:a", "192k", "-f", "dvd", "title.mpg"}));

    QString spu = QStringLiteral("<subpictures format=\"NTSC\"><stream>"
                                 "<spu start=\"00:00:00.00\" force=\"yes\" highlight=\"boxes.png\" select=\"boxes.png\">\n");
    for (int i = 0; i < 6; ++i) {
        const QRect b = buttonBox(i);
        spu += QStringLiteral("<button name=\"%1\" x0=\"%2\" y0=\"%3\" x1=\"%4\" y1=\"%5\" up=\"%6\" down=\"%7\" "
                              "left=\"%8\" right=\"%9\"/>\n")
                   .arg(i + 1).arg(b.x()).arg(b.y()).arg(b.x() + b.width()).arg(b.y() + b.height())
                   .arg(kNeighbours[i][0]).arg(kNeighbours[i][1]).arg(kNeighbours[i][2]).arg(kNeighbours[i][3]);
    }
    spu += QStringLiteral("</spu></stream></subpictures>\n");
    QFile spuFile(ref.filePath(QStringLiteral("spu.xml")));
    ASSERT_TRUE(spuFile.open(QIODevice::WriteOnly));
    spuFile.write(spu.toUtf8());
    spuFile.close();
    {
        QProcess spumux;
        spumux.setWorkingDirectory(ref.path());
        spumux.setStandardInputFile(ref.filePath(QStringLiteral("background.mpg")));
        spumux.setStandardOutputFile(ref.filePath(QStringLiteral("menu.mpg")));
        spumux.start(QStringLiteral("spumux"), {"-m", "dvd", "spu.xml"});
        ASSERT_TRUE(spumux.waitForFinished(120000));
        ASSERT_EQ(spumux.exitCode(), 0) << spumux.readAllStandardError().toStdString();
    }

    const QByteArray xml = R"(<dvdauthor dest="disc">
 <vmgm><fpc>jump titleset 1 menu;</fpc></vmgm>
 <titleset>
  <menus>
   <video format="ntsc" aspect="4:3"/>
   <pgc entry="root">
    <button name="1">jump title 1;</button>
    <button name="2">jump title 2;</button>
    <button name="3">jump title 3;</button>
    <button name="4">jump title 1 chapter 2;</button>
    <button name="5">jump title 2 chapter 2;</button>
    <button name="6">jump menu 1;</button>
    <vob file="menu.mpg" pause="2"/>
    <post>jump title 3;</post>
   </pgc>
  </menus>
  <titles>
   <video format="ntsc" aspect="4:3"/>
   <pgc><vob file="title.mpg" chapters="0,1"/><post>call menu;</post></pgc>
   <pgc><vob file="title.mpg" chapters="0,1"/><post>call menu;</post></pgc>
   <pgc><vob file="title.mpg" chapters="0,1"/><post>call menu;</post></pgc>
  </titles>
 </titleset>
</dvdauthor>
)";
    QFile xmlFile(ref.filePath(QStringLiteral("dvd.xml")));
    ASSERT_TRUE(xmlFile.open(QIODevice::WriteOnly));
    xmlFile.write(xml);
    xmlFile.close();
    {
        QProcess dvdauthor;
        dvdauthor.setWorkingDirectory(ref.path());
        dvdauthor.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
        dvdauthor.setProcessEnvironment(env);
        dvdauthor.start(QStringLiteral("dvdauthor"), {"-x", "dvd.xml"});
        ASSERT_TRUE(dvdauthor.waitForFinished(120000));
        ASSERT_EQ(dvdauthor.exitCode(), 0) << dvdauthor.readAll().toStdString();
    }

    const ToolRun ours = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {"--keys", kWalk, target.path()});
    const ToolRun theirs = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {"--keys", kWalk, ref.filePath("disc")});
    ASSERT_EQ(theirs.exitCode, 0) << theirs.output.toStdString();
    EXPECT_EQ(ours.exitCode, 0) << ours.output.toStdString();
    EXPECT_EQ(comparable(navigation(ours.output)), comparable(navigation(theirs.output))) << "ours:\n"
                                                                  << ours.output.toStdString() << "\nreference:\n"
                                                                  << theirs.output.toStdString();
}

TEST_F(MenuNavigationProject, TwoMenuLanguagesGiveTwoLanguageUnitsAndEachNavigates)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDDiskInterface discOf(p);
    DVDLanguageInterface languages(p);
    if (discOf.getNumDiskLanguages() == 0)
        discOf.newLanguage(~0u);
    endTurn();
    languages.setLanguageCode(discOf.getDiskLanguageID(0), uint16_t('e' << 8 | 'n'));
    const DVDOID french = discOf.newLanguage(~0u);
    endTurn();
    ASSERT_TRUE(isValidOID(french));
    languages.setLanguageCode(french, uint16_t('f' << 8 | 'r'));
    ASSERT_EQ(discOf.getNumDiskLanguages(), 2u);
    DVDMenuInterface menus(p);
    menus.setMenuVideoAssetID(disc.menu, disc.background, 1);
    menus.setMenuSubpictureAssetID(disc.menu, disc.overlay, 1);
    endTurn();
    QTemporaryDir target;
    build(disc, target.path());
    if (HasFatalFailure())
        return;

#ifdef SOLVANE_NAV_CMD_READ_CHECK
    // libdvdread reads the menu tables: the VMGM's routers in one language unit, every title set's
    // menus in a unit per disc language, in the disc's order.
    const ToolRun all = runMerged(QStringLiteral(SOLVANE_NAV_CMD_READ_CHECK), {target.path()});
    ASSERT_EQ(all.exitCode, 0) << all.output.toStdString();
    const auto hasUnit = [&](const QString& domain, int unit) {
        return all.output.contains(QRegularExpression(QStringLiteral("^pgc %1 %2 1$").arg(domain).arg(unit),
                                                      QRegularExpression::MultilineOption));
    };
    EXPECT_TRUE(hasUnit(QStringLiteral("vmgm 0"), 1)) << all.output.toStdString();
    EXPECT_FALSE(hasUnit(QStringLiteral("vmgm 0"), 2)) << all.output.toStdString();
    for (int vts = 1; vts <= 3; ++vts) {
        EXPECT_TRUE(hasUnit(QStringLiteral("vtsm %1").arg(vts), 1)) << vts << "\n" << all.output.toStdString();
        EXPECT_TRUE(hasUnit(QStringLiteral("vtsm %1").arg(vts), 2)) << vts << "\n" << all.output.toStdString();
        EXPECT_FALSE(hasUnit(QStringLiteral("vtsm %1").arg(vts), 3)) << vts << "\n" << all.output.toStdString();
    }
    const ToolRun units = runMerged(QStringLiteral(SOLVANE_NAV_CMD_READ_CHECK), {"--vts", target.path()});
    ASSERT_EQ(units.exitCode, 0) << units.output.toStdString();
    EXPECT_TRUE(units.output.contains(QRegularExpression(QStringLiteral("^unit en .*\\n(.*\\n)*unit fr "),
                                                         QRegularExpression::MultilineOption)))
        << units.output.toStdString();
#endif

    // A player set to either language finds the menu and its buttons.
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        const ToolRun run = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY),
                                      {"--menu-language", language, "--keys", "activate:2,menu,activate:5", target.path()});
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QStringList lines = navigation(run.output);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines, (QStringList{lines[0], "key activate:2", "landed domain=VTS vts=2 title=2 chapter=1 cell=1",
                                      "key menu", lines[0], "key activate:5",
                                      "landed domain=VTS vts=2 title=2 chapter=2 cell=2"}))
            << run.output.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("landed domain=VTSM vts=1 "))) << run.output.toStdString();
    }
}
#endif

#ifdef SOLVANE_IFO_READ_CHECK
TEST_F(MenuNavigationProject, AMenuWithAudioIsCountedInTheTitleSetsMenuAttributesOnlyWhenItsVOBCarriesIt)
{
    if (!hasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    // The audio makes the menu play for the tone's 3 s; a still menu (no duration) has nothing to
    // play it under, and then neither its VOB nor the attributes have an audio stream.
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "still" : "as the audio made it");
        NavMenuDisc disc;
        const QString tonePath = disc.dir.filePath(QStringLiteral("tone.ac3"));
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                                  "sine=frequency=440:sample_rate=48000:duration=3",
                                                                  "-ac", "2", "-c:a", "ac3", "-b:a", "192k", tonePath});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const DVDOID tone = disc.import(tonePath);
        DVDMenuInterface menus(*disc.f.project);
        ASSERT_TRUE(menus.addMenuAudioAsset(disc.menu, tone, 0));
        endTurn();
        EXPECT_GT(menus.getMenuMotionDuration(disc.menu), 2 * disc.second);
        if (still)
            menus.setMenuMotionDuration(disc.menu, 0);
        endTurn();
        DVDProjectCompileSource source(disc.f.project);
        onWorker([&] {
            EXPECT_EQ(source.getMenuAudioAssetID(disc.menu, 0, 0), tone);
            EXPECT_EQ(source.getMenuAudioAssetID(disc.menu, 1, 0), 0u) << "one asset only";
            EXPECT_NE(source.getMenuAudioStream(disc.menu, 0), 0u);
            EXPECT_EQ(source.isMenuMotion(disc.menu, 0), !still);
        });
        QTemporaryDir target;
        build(disc, target.path());
        if (HasFatalFailure())
            return;

        // ffprobe: the menu VOB's streams.
        const ToolRun streams = runMerged(QStringLiteral("ffprobe"),
                                          {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0",
                                           QDir(target.path()).filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB"))});
        ASSERT_EQ(streams.exitCode, 0) << streams.output.toStdString();
        EXPECT_TRUE(streams.output.contains(QStringLiteral("mpeg2video,video"))) << streams.output.toStdString();
        EXPECT_EQ(streams.output.contains(QStringLiteral("ac3,audio")), !still) << streams.output.toStdString();
        EXPECT_EQ(streams.output.contains(QStringLiteral("audio")), !still) << streams.output.toStdString();

        // libdvdread: the title set's menu attributes count the AC-3 stream, and the menu PGC lists it.
        const ToolRun ifo = runMerged(QStringLiteral(SOLVANE_IFO_READ_CHECK), {target.path(), "vts"});
        ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
        EXPECT_TRUE(ifo.output.contains(QRegularExpression(still ? QStringLiteral("^vtsm_audio 0 ")
                                                                 : QStringLiteral("^vtsm_audio 1 format 0 "),
                                                           QRegularExpression::MultilineOption)))
            << ifo.output.toStdString();
#ifdef SOLVANE_VTSI_READ_CHECK
        const ToolRun pgcs = runMerged(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), "1"});
        ASSERT_EQ(pgcs.exitCode, 0) << pgcs.output.toStdString();
        EXPECT_EQ(pgcs.output.contains(QRegularExpression(QStringLiteral("^menu_pgc_audio \\d+ 0 8000$"),
                                                          QRegularExpression::MultilineOption)),
                  !still)
            << pgcs.output.toStdString();
        EXPECT_FALSE(pgcs.output.contains(QRegularExpression(QStringLiteral("^menu_pgc_audio \\d+ [1-7] "),
                                                             QRegularExpression::MultilineOption)))
            << pgcs.output.toStdString();
#endif
    }
}
#endif

// A menu's audio of two sounds, a tone and then silence, plays both one after the other in the menu
// VOB: the second half is silent. Played as its first sound alone, repeated to the menu's length, the
// tone would sound again there.
TEST_F(MenuNavigationProject, AMenuWithTwoSoundsPlaysThemOneAfterTheOther)
{
    if (!hasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    NavMenuDisc disc;
    const auto sound = [&](const QString& name, const QString& source) {
        const QString path = disc.dir.filePath(name + QStringLiteral(".ac3"));
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac",
                                                                  "2", "-c:a", "ac3", "-b:a", "192k", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return disc.import(path);
    };
    const DVDOID tone = sound(QStringLiteral("tone"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"));
    const DVDOID quiet = sound(QStringLiteral("quiet"), QStringLiteral("anullsrc=r=48000:cl=stereo:d=2"));
    DVDMenuInterface menus(*disc.f.project);
    ASSERT_TRUE(menus.addMenuAudioAsset(disc.menu, tone, 0));
    ASSERT_TRUE(menus.addMenuAudioAsset(disc.menu, quiet, 0));
    // The menu plays for both (its duration follows the first sound until the author sets it).
    menus.setMenuMotionDuration(disc.menu, 4 * disc.second);
    endTurn();
    ASSERT_EQ(menus.getNumMenuAudioAssets(disc.menu, 0), 2u);
    {
        DVDProjectCompileSource source(disc.f.project);
        onWorker([&] {
            EXPECT_TRUE(source.isMenuMotion(disc.menu, 0));
            EXPECT_EQ(source.getNumMenuAudioAssets(disc.menu, 0), 2u);
            EXPECT_NE(source.createStreamVirtualAudioAsset(source.getMenuAudioStream(disc.menu, 0)), nullptr);
        });
    }
    QTemporaryDir target;
    build(disc, target.path());
    if (HasFatalFailure())
        return;

    // ffmpeg: the mean loudness of the menu VOB's audio from its first sample, a stretch in each sound.
    const QString vob = QDir(target.path()).filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB"));
    const auto loudness = [&](double from, double to) {
        const ToolRun run = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "info", "-nostats", "-i", vob, "-map", "0:a:0", "-af",
             QStringLiteral("asetpts=N/SR/TB,atrim=start=%1:end=%2,volumedetect").arg(from).arg(to), "-f", "null", "-"});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QRegularExpressionMatch mean =
            QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+|-inf) dB")).match(run.output);
        EXPECT_TRUE(mean.hasMatch()) << run.output.toStdString();
        return mean.hasMatch() && mean.captured(1) != QLatin1String("-inf") ? mean.captured(1).toDouble() : -200.0;
    };
    EXPECT_GT(loudness(0.3, 1.5), -30.0) << "the tone first";
    EXPECT_LT(loudness(2.5, 3.5), -60.0) << "then the silence";
}

#if defined(SOLVANE_MENU_UOP_READ_CHECK) && defined(SOLVANE_NAV_UOP_READ_CHECK)
// The operations a menu prohibits, as its inspector tab stores them, reach the built disc: libdvdread
// reads them from the menu's PGC. Go-up (operation 4) is the one the disc never carries: the PGC and
// the navigation packs both keep that bit clear whatever the menu says.
TEST_F(MenuNavigationProject, TheMenusProhibitedUserOperationsAreThoseOfItsPGC)
{
    NavMenuDisc disc;
    DVDMenuInterface menus(*disc.f.project);
    // stop, go-up, the scans, the root menu key and audio stream changes.
    const std::vector<uint32_t> prohibited{3, 4, 8, 9, 11, 20};
    auto set = std::make_shared<DVDBitset>();
    for (uint32_t bit : prohibited)
        set->set(bit, true);
    menus.setMenuUOPs(disc.menu, set);
    endTurn();
    QTemporaryDir target;
    build(disc, target.path());
    if (HasFatalFailure())
        return;

    const ToolRun pgcs = runTool(QStringLiteral(SOLVANE_MENU_UOP_READ_CHECK), {target.path(), QStringLiteral("1")});
    ASSERT_EQ(pgcs.exitCode, 0) << pgcs.output.toStdString();
    const QString expected = QStringLiteral(" stop forward_scan backward_scan root_menu_call audio_stream_change");
    int carrying = 0;
    for (const QString& line : pgcs.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString names = line.section(QLatin1String(" uops"), 1);
        if (names.isEmpty())
            continue;
        ++carrying;
        EXPECT_EQ(names, expected) << line.toStdString();
    }
    EXPECT_EQ(carrying, 1) << "the menu's one PGC:\n" << pgcs.output.toStdString();

    const ToolRun packs = runTool(QStringLiteral(SOLVANE_NAV_UOP_READ_CHECK),
                                  {QDir(target.path()).filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB"))});
    ASSERT_EQ(packs.exitCode, 0) << packs.output.toStdString();
    int navPacks = 0;
    for (const QString& line : packs.output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("nav ")))
            continue;
        ++navPacks;
        EXPECT_FALSE(line.contains(QLatin1String("go_up"))) << line.toStdString();
    }
    EXPECT_GT(navPacks, 0) << packs.output.toStdString();
}
#endif
