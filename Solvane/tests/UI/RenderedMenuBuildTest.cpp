// Rendered menus built through the open project with headless OpenGL: the export renderer draws the
// test menu (buttons with shapes and content, a text object, a drop zone), the background goes into
// "<checksum>.M2V" in the render folder, and the menu VOB is read by ffprobe and libdvdread. A second
// build takes the file up again untouched; a changed menu renders a new file and the old one goes
// after the build, while a file of the render folder that no build of this project wrote stays. A
// motion menu with a loop point plays an intro cell and a loop cell that links back to its start.
// Needs a GUI application object for the text, hence a window test.
#include "RenderedMenuBuildFixture.h"
#include "../Compiler/SubpictureUnitReader.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../../Tarnel/tests/support/ScopedElementFolders.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CDVDRenderedMenuCompiler.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "UDFBridge/UI/ModalProgressDisplay.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <array>
#include <optional>

using namespace CompilerTest;
using namespace menu_render_test;

namespace {

class RenderedMenuBuild : public RenderedMenuBuildFixture<DiscFixture> {
protected:
    RenderedMenuBuild() : RenderedMenuBuildFixture("VIDEO_TS") {}

    uint32_t build(uint8_t rebuildAll)
    {
        log->clear();
        DVDProjectCompileSource source(disc.project);
        CCompileController controller(&source, target.path(), nullptr, 0, rebuildAll);
        return runBuild(controller);
    }
    QString vob() const { return target.filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB")); }
    // 3 s of motion background.
    DVDOID motionBackground() { return motionClip(90); }
};

const QRegularExpression kCheckSumName(QStringLiteral("^[0-9A-F]{1,16}\\.M2V$"));

// Every label the build put on its progress display, in order; on the first label that starts with
// stopAt the build is asked to stop, from the build's own thread, as the label goes up.
class SheetLabels : public ModalProgressDisplay {
public:
    void setTextOfField_1(const QString& text) override
    {
        const std::lock_guard lock(mutex);
        if (labels.isEmpty() || labels.back() != text)
            labels << text;
        if (controller && !stopAt.isEmpty() && stoppedAt < 0 && text.startsWith(stopAt)) {
            stoppedAt = labels.size();
            controller->SignalStop();
        }
    }
    void setTextOfField_2(const QString&) override {}
    void setProgress(int32_t, int32_t) override {}
    qsizetype indexOf(const QString& prefix) const
    {
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (labels[i].startsWith(prefix))
                return i;
        return -1;
    }
    std::mutex mutex;
    QStringList labels;
    QString stopAt;
    CCompileController* controller = nullptr;
    qsizetype stoppedAt = -1;
};

} // namespace

// The sheet names each step as it starts: the manager's tables after the assets, then the menu's
// rendering before its multiplexing; a stop asked for as either starts ends the build there.
TEST_F(RenderedMenuBuild, TheSheetNamesTheTablesAndTheMenusRenderingAndAStopThereIsTaken)
{
    const QString tables = QStringLiteral("Compiling the video manager information");
    const QString rendering = QStringLiteral("Rendering ") + name;
    const QString muxing = QStringLiteral("Multiplexing ") + name;
    const auto buildShowing = [&](SheetLabels& sheet) {
        log->clear();
        DVDProjectCompileSource source(disc.project);
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        sheet.controller = &controller;
        controller.SetProgressSheet(&sheet);
        const uint32_t status = runBuild(controller);
        controller.SetProgressSheet(nullptr);
        return status;
    };
    {
        SheetLabels sheet;
        ASSERT_EQ(buildShowing(sheet), 0u) << buildLog().toStdString();
        const QString trail = sheet.labels.join(QLatin1Char('\n'));
        EXPECT_GE(sheet.indexOf(tables), 0) << trail.toStdString();
        EXPECT_LT(sheet.indexOf(tables), sheet.indexOf(rendering)) << trail.toStdString();
        EXPECT_LT(sheet.indexOf(rendering), sheet.indexOf(muxing)) << trail.toStdString();
    }
    const struct {
        QString stopAt;
        QStringList later;
    } moments[] = {{tables, {rendering, muxing}}, {rendering, {muxing}}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.stopAt.toStdString());
        SheetLabels sheet;
        sheet.stopAt = moment.stopAt;
        EXPECT_EQ(buildShowing(sheet), 0x41030008u) << buildLog().toStdString(); // cancelled
        const QString trail = sheet.labels.join(QLatin1Char('\n'));
        ASSERT_GE(sheet.stoppedAt, 0) << trail.toStdString();
        for (const QString& after : sheet.labels.mid(sheet.stoppedAt))
            for (const QString& later : moment.later)
                EXPECT_FALSE(after.startsWith(later)) << trail.toStdString();
        // Nothing of the menu's rendering ran.
        EXPECT_EQ(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG), 0) << buildLog().toStdString();
        EXPECT_TRUE(log->texts().endsWith(messageText(0x41030008u))) << buildLog().toStdString();
    }
}

TEST_F(RenderedMenuBuild, AStillMenuIsRenderedOnceTakenUpAgainAndReplacedWhenItChanges)
{
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    const QStringList first = renders();
    ASSERT_EQ(first.size(), 1) << first.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(kCheckSumName.match(first[0]).hasMatch()) << first[0].toStdString();
    const QString rendered = QDir(renderFolder()).filePath(first[0]);

    // The menu VOB: the rendered still and the overlay; libdvdread reads the menu PGC.
    const QString streams = runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                                  "stream=codec_name", "-of", "csv=p=0", vob()});
    EXPECT_TRUE(streams.contains(QStringLiteral("mpeg2video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("dvd_subtitle"))) << streams.toStdString();
    const QString errors = runToolMerged(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-i", vob(), "-map", "0:v", "-f", "null", "-"});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
#ifdef SOLVANE_VTSI_READ_CHECK
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QStringLiteral("menu_lus 1"))) << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QRegularExpression(QStringLiteral("menu_pgc_cell \\d+ 0 seamless 0 stc 1 still 255 "))))
        << ifo.output.toStdString();
#endif

    // A file of the render folder that no build of this project wrote, named like a render.
    const QString foreign = QDir(renderFolder()).filePath(QStringLiteral("ABCDEF0123.M2V"));
    writeFile(foreign);

    // Unchanged: taken up again, not touched.
    const QDateTime written = QFileInfo(rendered).lastModified();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_SKIP_LOG_MSG)) << buildLog().toStdString();
    EXPECT_FALSE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(rendered).lastModified(), written);
    EXPECT_GT(QFileInfo(vob()).size(), 0);

    // A button moved: a new render; the old one goes after the build, the foreign file stays.
    DVDButtonInterface(*disc.project).setButtonRect(menu.buttons[0], QRectF(80, 280, 160, 100));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    const QStringList third = renders();
    EXPECT_EQ(third.size(), 2) << third.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(rendered));
    EXPECT_TRUE(QFileInfo::exists(foreign));

    // Rebuild-all renders again.
    ASSERT_EQ(build(1), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
}

TEST_F(RenderedMenuBuild, AMotionMenuRendersItsBackgroundOverTheMotionDuration)
{
    // 3 s of NTSC video under the menu; the menu moves for 2 s.
    const DVDOID clip = motionBackground();
    ASSERT_TRUE(isValidOID(clip));
    DVDMenuInterface menus(*disc.project);
    menus.setMenuVideoAssetID(menu.menu, clip);
    menus.setMenuMotionStart(menu.menu, 0);
    menus.setMenuMotionDuration(menu.menu, 2 * 27027000ull);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(menus.isMenuMotion(menu.menu, 0));

    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    const QStringList files = renders();
    ASSERT_EQ(files.size(), 1);
    // The render holds the motion duration's frames; the menu VOB plays them.
    const QString frames = runToolMerged(QStringLiteral("ffprobe"),
                                     {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                      "stream=nb_read_frames", "-of", "csv=p=0",
                                      QDir(renderFolder()).filePath(files[0])});
    EXPECT_NEAR(frames.trimmed().section(QLatin1Char(','), 0, 0).toInt(), 59, 1) << frames.toStdString();
    const QString packets = runToolMerged(QStringLiteral("ffprobe"),
                                      {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time",
                                       "-of", "csv=p=0", vob()});
    const QStringList rows = packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 50) << packets.toStdString();
    // From the first picture's start to the last one's end (packets without a time left out).
    double first = 1e9, last = 0;
    for (const QString& row : rows) {
        bool ok = false;
        const double pts = row.toDouble(&ok);
        if (!ok)
            continue;
        first = std::min(first, pts);
        last = std::max(last, pts + 1001.0 / 30000.0);
    }
    EXPECT_NEAR(last - first, 2.0, 0.1) << packets.toStdString();
#ifdef SOLVANE_VTSI_READ_CHECK
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QStringLiteral("menu_lus 1"))) << ifo.output.toStdString();
#endif

    // A second build takes the background up again.
    const QDateTime written = QFileInfo(QDir(renderFolder()).filePath(files[0])).lastModified();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_SKIP_LOG_MSG)) << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(QDir(renderFolder()).filePath(files[0])).lastModified(), written);
}

// A rendered menu with a sound plays it: the menu VOB carries the sound's AC-3 stream over the time
// the sound makes the menu play.
TEST_F(RenderedMenuBuild, ARenderedMenusSoundIsInItsVOB)
{
    const QString tonePath = media.filePath(QStringLiteral("tone.ac3"));
    ASSERT_EQ(CompilerTest::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                                "sine=frequency=440:sample_rate=48000:duration=2", "-ac",
                                                                "2", "-c:a", "ac3", "-b:a", "192k", tonePath})
                  .exitCode,
              0);
    DVDOID tone = 0, unused = 0;
    DVDAssetFolderInterface(*disc.project).newAssetInMainFolder(tonePath, &tone, &unused, 0, 0, false);
    ASSERT_TRUE(isValidOID(tone));
    if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*disc.project).getDataObject(tone)))
        for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            parsed->doParse();
    DVDMenuInterface menus(*disc.project);
    ASSERT_TRUE(menus.addMenuAudioAsset(menu.menu, tone, 0));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(menus.isMenuMotion(menu.menu, 0));

    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    const QString streams = runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                                      "stream=codec_name,codec_type", "-of", "csv=p=0", vob()});
    EXPECT_TRUE(streams.contains(QStringLiteral("ac3,audio"))) << streams.toStdString();
    const QString audio = runToolMerged(QStringLiteral("ffprobe"),
                                        {"-v", "error", "-select_streams", "a", "-show_entries", "packet=pts_time",
                                         "-of", "csv=p=0", vob()});
    const QStringList rows = audio.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 10) << audio.toStdString();
    EXPECT_NEAR(rows.back().toDouble() - rows.front().toDouble(), 2.0, 0.1) << audio.toStdString();
}

TEST_F(RenderedMenuBuild, AMotionMenuWithALoopPointPlaysItsIntroOnceAndLoopsItsLoopCell)
{
    // 3 s of NTSC video under the menu; the menu moves for 2 s (60 frames) and loops from 1 s (frame
    // 30, a GOP start of the render).
    const DVDOID clip = motionBackground();
    ASSERT_TRUE(isValidOID(clip));
    constexpr uint64_t kSecond = 27027000ull;
    DVDMenuInterface menus(*disc.project);
    menus.setMenuVideoAssetID(menu.menu, clip);
    menus.setMenuMotionStart(menu.menu, 0);
    menus.setMenuMotionDuration(menu.menu, 2 * kSecond);
    menus.setMenuLoopPoint(menu.menu, kSecond);
    menus.setMenuPlaybackEndState(menu.menu, 2); // loop
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(menus.isMenu2Cell(menu.menu, 0));
    ASSERT_TRUE(menus.isMenuValidLoop(menu.menu));
    ASSERT_EQ(menus.getMenuLoopDuration(menu.menu), kSecond);

    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    const QStringList files = renders();
    ASSERT_EQ(files.size(), 1);
    const QString rendered = QDir(renderFolder()).filePath(files[0]);
    const QString frames = runToolMerged(QStringLiteral("ffprobe"),
                                     {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                      "stream=nb_read_frames", "-of", "csv=p=0", rendered});
    EXPECT_NEAR(frames.trimmed().section(QLatin1Char(','), 0, 0).toInt(), 59, 1) << frames.toStdString();
    const QString errors = runToolMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", vob(), "-f", "null", "-"});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();

#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread: the menu PGC has an intro cell and a loop cell right behind it in VOB 1; the loop
    // cell's command links back to its own start, the intro has none.
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    const QString& out = ifo.output;
    const QRegularExpressionMatch pgc =
        QRegularExpression(QStringLiteral("^menu_pgc (\\d+) programs 2 cells 2 time 00:00:02\\."),
                           QRegularExpression::MultilineOption)
            .match(out);
    ASSERT_TRUE(pgc.hasMatch()) << out.toStdString();
    const QString index = pgc.captured(1);
    const auto cell = [&](int c) {
        return QRegularExpression(QStringLiteral("^menu_pgc_cell %1 %2 seamless \\d+ stc \\d+ still 0 first (\\d+) "
                                                 "last_first \\d+ last (\\d+) vob 1 cell %3$")
                                      .arg(index).arg(c).arg(c + 1),
                                  QRegularExpression::MultilineOption)
            .match(out);
    };
    const QRegularExpressionMatch intro = cell(0), loop = cell(1);
    ASSERT_TRUE(intro.hasMatch() && loop.hasMatch()) << out.toStdString();
    EXPECT_EQ(intro.captured(1).toUInt(), 0u);
    EXPECT_EQ(intro.captured(2).toUInt() + 1, loop.captured(1).toUInt());
    // The intro cell is a plain cell: no mode line.
    EXPECT_FALSE(out.contains(QStringLiteral("menu_pgc_cell_mode %1 0 ").arg(index))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("menu_pgc_cell_mode %1 1 vobu_still 0 command 1\n").arg(index))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("menu_pgc_cell_command %1 0 20 01 00 00 00 00 00 01\n").arg(index)))
        << "LinkTopC\n" << out.toStdString();

    // The loop cell's first video picture is the render's frame 30, one second after its first.
    const QString packets = runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries",
                                                                  "packet=pts_time,pos", "-of", "csv=p=0", vob()});
    const qint64 loopByte = qint64(loop.captured(1).toUInt()) * 2048;
    double first = -1, atLoop = -1;
    for (const QString& row : packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool timed = false, placed = false;
        const double pts = row.section(QLatin1Char(','), 0, 0).toDouble(&timed);
        const qint64 pos = row.section(QLatin1Char(','), 1, 1).toLongLong(&placed);
        if (!timed || !placed)
            continue;
        if (first < 0)
            first = pts;
        if (pos >= loopByte) {
            atLoop = pts;
            break;
        }
    }
    ASSERT_GE(atLoop, 0) << packets.toStdString();
    EXPECT_NEAR(atLoop - first, 1.001, 0.07) << packets.toStdString();
#endif

    // Unchanged: the render is taken up again and not touched.
    {
        QFile file(rendered);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    const QDateTime written = QFileInfo(rendered).lastModified();
    QFile before(rendered);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_SKIP_LOG_MSG)) << buildLog().toStdString();
    EXPECT_FALSE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(rendered).lastModified(), written);
    QFile after(rendered);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == bytes) << "the render's bytes changed";
    after.close();

    // Rebuild-all renders the background again.
    ASSERT_EQ(build(1), 0u) << buildLog().toStdString();
    EXPECT_TRUE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG)) << buildLog().toStdString();
    EXPECT_FALSE(logged(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_SKIP_LOG_MSG)) << buildLog().toStdString();
    EXPECT_GT(QFileInfo(rendered).lastModified(), written);
}

// ---- A factory theme ----

namespace {

// A disc of its own with an empty menu, in a fresh home (the factory elements only).
class FactoryThemeBuild : public CompilerTest::LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!CompilerTest::hasTool("ffmpeg") || !CompilerTest::hasTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe missing";
        Platform::HeadlessGLContext probe(16, 16);
        if (!probe.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
    }
    void TearDown() override
    {
        qunsetenv("ZEPHRON_MODULES_DIR");
        LogFixture::TearDown();
    }
    // A new menu on the project's disc, which is made NTSC first.
    static DVDOID newNTSCMenu(DVDProject& p)
    {
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        const DVDOID menu = DVDDiskInterface(p).newMenu(~0u);
        endTurn();
        return menu;
    }
    // The factory theme of that name, null when there is none.
    static QAVThemePtr factoryTheme(const char* name)
    {
        QAVThemeManager manager;
        for (uint32_t i = 0; i < manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, true); ++i)
            if (const QAVThemePtr theme = manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, i, true);
                theme->getUserName() == QLatin1String(name))
                return theme;
        return nullptr;
    }
    ScopedElementFolders freshHome;
    DiscFixture f;
};

} // namespace

// A factory theme applied to a new, empty menu as the menu editor applies it (the theme's own
// buttons come with it), each button then linked back to the menu: the menu builds, its still shows
// the theme's background, and libdvdread reads the theme's three buttons with the links the theme's
// layout gives them.
TEST_F(FactoryThemeBuild, AFactoryThemeOnANewMenuBuildsWithItsBackgroundAndLinkedButtons)
{
    DVDProject& p = *f.project;
    const DVDOID menu = newNTSCMenu(p);
    const QAVThemePtr slate = factoryTheme("Slate");
    ASSERT_TRUE(slate);
    DVDThemeInterface(p).applyThemeAddNonMatching(menu, *slate, true);
    endTurn();

    DVDMenuInterface menus(p);
    DVDButtonInterface buttons(p);
    ASSERT_EQ(menus.getNumMenuDVDButtons(menu), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const DVDOID button = menus.getMenuDVDButtonID(menu, i);
        EXPECT_NE(buttons.getButtonShapeAsset(button), 0u) << "the theme's shape";
        buttons.setButtonTarget(button, menu);
    }
    EXPECT_NE(menus.getMenuVideoAssetID(menu, 0), 0u) << "the theme's background";
    endTurn();

    DVDProjectCompileSource source(f.project);
    QTemporaryDir target;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    const QString vob = target.path() + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB");
    ASSERT_GT(QFileInfo(vob).size(), 0) << buildLog().toStdString();
    const QString streams = runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                                  "stream=codec_name", "-of", "csv=p=0", vob});
    EXPECT_TRUE(streams.contains(QStringLiteral("mpeg2video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("dvd_subtitle"))) << streams.toStdString();

    // The still is the theme's background where no button is.
    QTemporaryDir scratch;
    const QString png = scratch.filePath(QStringLiteral("shown.png"));
    const QString decoded = runToolMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", vob, "-map", "0:v",
                                                                  "-frames:v", "1", "-update", "1", png});
    ASSERT_TRUE(QFileInfo::exists(png)) << decoded.toStdString();
    const QImage shown(png);
    const QImage background(slate->getBundlePath() + QStringLiteral("/Contents/Resources/Background.bmp"));
    ASSERT_EQ(shown.size(), background.size());
    for (const QPoint at : {QPoint(60, 40), QPoint(660, 440), QPoint(100, 300)}) {
        const QColor want = background.pixelColor(at), got = shown.pixelColor(at);
        EXPECT_NEAR(got.red(), want.red(), 24) << at.x() << "," << at.y();
        EXPECT_NEAR(got.green(), want.green(), 24) << at.x() << "," << at.y();
        EXPECT_NEAR(got.blue(), want.blue(), 24) << at.x() << "," << at.y();
    }

#ifdef SOLVANE_MENU_HLI_READ_CHECK
    const ToolRun hli = runTool(QStringLiteral(SOLVANE_MENU_HLI_READ_CHECK), {vob});
    ASSERT_EQ(hli.exitCode, 0) << hli.output.toStdString();
    EXPECT_TRUE(hli.output.contains(QStringLiteral("btn_ns 3 "))) << hli.output.toStdString();
    // The middle button goes up to the first and down to the last.
    EXPECT_TRUE(hli.output.contains(QRegularExpression(QStringLiteral("button \\d 2 .* up 1 down 3 "))))
        << hli.output.toStdString();
#endif
}

// A menu whose background picture can no longer be read (its file overwritten with what is no picture
// after it was chosen; a file that is gone stops the build before this, naming it) still builds, but
// not in silence: the log names the menu, the language and the file, on the rendered path (the theme's
// shaped buttons) and on the plain still path (no buttons) alike.
TEST_F(FactoryThemeBuild, AMenuWhoseBackgroundPictureCannotBeReadBuildsAndTheLogSaysSo)
{
    QTemporaryDir media;
    const struct {
        const char* name;
        bool themed;
    } cases[] = {{"rendered", true}, {"still", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiscFixture g;
        DVDProject& p = *g.project;
        const DVDOID menu = newNTSCMenu(p);
        DVDMenuInterface menus(p);
        if (c.themed) {
            const QAVThemePtr slate = factoryTheme("Slate");
            ASSERT_TRUE(slate);
            DVDThemeInterface(p).applyThemeAddNonMatching(menu, *slate, true);
            endTurn();
            ASSERT_GT(menus.getNumMenuDVDButtons(menu), 0u);
            for (uint32_t i = 0; i < menus.getNumMenuDVDButtons(menu); ++i)
                DVDButtonInterface(p).setButtonTarget(menus.getMenuDVDButtonID(menu, i), menu);
        }
        // The author's own picture as the background, then spoilt.
        const QString file = media.filePath(QStringLiteral("%1.png").arg(QLatin1String(c.name)));
        QImage picture(720, 480, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        ASSERT_TRUE(picture.save(file));
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(p).newAssetInMainFolder(file, &asset, &unused, 0, 0, false);
        ASSERT_TRUE(isValidOID(asset));
        if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(p).getDataObject(asset)))
            for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
                parsed->doParse();
        menus.setMenuVideoAssetID(menu, asset);
        endTurn();
        ASSERT_EQ(menus.getMenuVideoAssetID(menu, 0), asset);
        {
            QFile spoilt(file);
            ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spoilt.write(QByteArray(4096, 'x'));
        }

        log->clear();
        DVDProjectCompileSource source(g.project);
        QTemporaryDir target;
        {
            CCompileController controller(&source, target.path(), nullptr, 0, 1);
            ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
        }
        EXPECT_EQ(log->texts().contains(messageText(CDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG,
                                                    menus.getMenuName(menu), QStringLiteral("1"))),
                  c.themed)
            << "the path taken; " << buildLog().toStdString();
        const QString warning =
            Platform::stringWithFormat(CDVDCompileMessenger::GetLocString(QStringLiteral("Menu Background Unreadable")),
                                       menus.getMenuName(menu), QDir::toNativeSeparators(file), QStringLiteral("1"));
        ASSERT_FALSE(warning.isEmpty());
        EXPECT_TRUE(log->texts().contains(warning)) << warning.toStdString() << "\n" << buildLog().toStdString();
    }
}

// ---- The default button style ----

namespace {

using TestSubpictures::readSubpictureUnit;
using TestSubpictures::SubpictureUnit;

} // namespace

// Two buttons of the default style, which have no shape, over no overlay picture: their texts are
// their highlight, the second's beside its box, which widens its bounds by the text's measure. The
// built menu's subpicture (extracted by ffmpeg) holds each text inside its button's rectangle (as
// libdvdread reads it, the button's bounds) and nothing elsewhere; unselected, the texts' value is
// clear, and the selection colours of the buttons' group give it a contrast, so the selected
// button's text changes on the player's screen.
TEST_F(FactoryThemeBuild, ButtonsOfTheDefaultStyleHighlightTheirTextsOnTheDisc)
{
    DVDProject& p = *f.project;
    const DVDOID menu = newNTSCMenu(p);
    DVDMenuInterface menus(p);
    DVDButtonInterface buttons(p);
    QAVThemeManager manager;
    const QAVThemePtr style = manager.getDefaultButtonStyle(true);
    ASSERT_TRUE(style);
    const QRect boxes[2] = {QRect(200, 120, 240, 60), QRect(200, 280, 240, 60)};
    DVDOID made[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const DVDOID button = made[i] = menus.newMenuButton(menu, -1);
        endTurn();
        DVDThemeInterface(p).applyTheme(button, *style);
        buttons.setButtonText(button, QStringLiteral("Chapter %1").arg(i + 1));
        buttons.setButtonRect(button, QRectF(boxes[i]));
        buttons.setButtonTarget(button, menu);
        endTurn();
        ASSERT_EQ(buttons.getButtonShapeAsset(button), 0u);
        ASSERT_TRUE(buttons.getIsTextPartOfHighlight(button));
    }
    // The second button's text stands to the right of its box: its bounds reach as far as the text
    // measures, in whole pixels.
    buttons.setTextPosition(made[1], 2);
    endTurn();
    const DVDStyledText second = buttons.getButtonTextForRendering(made[1]);
    const QSizeF measured =
        DVDButtonInterface::calcTextSizeForString(&second, *DVDVisualContentInterface(p).getResolutionSpec(menu));
    ASSERT_LE(measured.height(), boxes[1].height());
    const QRectF widened(boxes[1].x(), boxes[1].y(), boxes[1].width() + measured.width(), boxes[1].height());
    EXPECT_EQ(buttons.getButtonBounds(made[1]), widened);

    DVDProjectCompileSource source(f.project);
    QTemporaryDir target;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    const QString vob = target.path() + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB");
    ASSERT_GT(QFileInfo(vob).size(), 0) << buildLog().toStdString();
    QTemporaryDir scratch;
    const QString spu = scratch.filePath(QStringLiteral("menu.sup"));
    const QString extracted =
        runToolMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", vob, "-map", "0:s:0", "-c", "copy", "-f", "data", spu});
    QFile file(spu);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << extracted.toStdString();
    const std::optional<SubpictureUnit> unit = readSubpictureUnit(file.readAll());
    ASSERT_TRUE(unit) << "no subpicture unit";

#ifdef SOLVANE_MENU_HLI_READ_CHECK
    const ToolRun hli = runTool(QStringLiteral(SOLVANE_MENU_HLI_READ_CHECK), {vob});
    ASSERT_EQ(hli.exitCode, 0) << hli.output.toStdString();
    ASSERT_TRUE(hli.output.contains(QStringLiteral("btn_ns 2 "))) << hli.output.toStdString();
    std::vector<QRect> rects;
    const QRegularExpression button(QStringLiteral("button 1 (\\d) coln (\\d) x (\\d+) (\\d+) y (\\d+) (\\d+) "));
    for (auto it = button.globalMatch(hli.output); it.hasNext();) {
        const auto m = it.next();
        rects.push_back(QRect(QPoint(m.captured(3).toInt(), m.captured(5).toInt()),
                              QPoint(m.captured(4).toInt(), m.captured(6).toInt())));
    }
    ASSERT_EQ(rects.size(), 2u) << hli.output.toStdString();
    // Each highlight rectangle is its button's bounds.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QRectF(rects[size_t(i)].x(), rects[size_t(i)].y(), rects[size_t(i)].width(), rects[size_t(i)].height()),
                  buttons.getButtonBounds(made[i]))
            << hli.output.toStdString();
    EXPECT_EQ(rects[1].right(), int(widened.right()) - 1);
    // The texts' value (whichever the compiler gave the pattern key) and where it is.
    std::array<int, 4> inButtons{}, outside{};
    for (int y = unit->area.top(); y <= unit->area.bottom(); ++y)
        for (int x = unit->area.left(); x <= unit->area.right(); ++x)
            ++(rects[0].contains(x, y) || rects[1].contains(x, y) ? inButtons : outside)[size_t(unit->at(x, y))];
    const int text = int(std::max_element(inButtons.begin() + 1, inButtons.end()) - inButtons.begin());
    EXPECT_GT(inButtons[size_t(text)], 300) << "the texts in the buttons' rectangles";
    EXPECT_EQ(outside[1] + outside[2] + outside[3], 0) << "nothing outside the buttons";
    for (const QRect& rect : rects) {
        int pixels = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                pixels += unit->at(x, y) == text;
        EXPECT_GT(pixels, 100) << "the text of the button at " << rect.x() << "," << rect.y();
    }
    // Normal: the texts' value is clear. Selected (group 1's selection colours): it has a contrast.
    EXPECT_EQ((unit->contrast >> (4 * text)) & 0xF, 0) << std::hex << unit->contrast;
    const QRegularExpression colours(QStringLiteral("coli 1 ([0-9a-f]{8}) "));
    const auto m = colours.match(hli.output);
    ASSERT_TRUE(m.hasMatch()) << hli.output.toStdString();
    const uint32_t selected = m.captured(1).toUInt(nullptr, 16);
    EXPECT_GT((selected >> (4 * text)) & 0xF, 0u) << "the selected texts' contrast, " << std::hex << selected;
#endif
}
