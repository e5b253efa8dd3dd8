// A factory theme clicked in the themes palette, on the menu of a new NTSC project with two disc
// languages, looks the same in the menu renderer, in the simulator and on the built disc, for every
// factory theme. The menu renderer's still export (each language) is the theme's background picture
// where no button is; Project > Simulate shows that still (the selected button with its highlight);
// Disc > Build writes it: ffmpeg decodes each language's menu picture from VTS_01_0.VOB, compared with
// the theme's picture where no button is and with the renderer's still on each button (the theme's
// shapes and the texts in its text style). Pictures are compared by the mean difference of their
// pixels and the correlation of their lumas, not by any file name; the buttons keep the theme's shape
// and text font in the model too.
#include "ProgramWindowFixture.h"
#include "ColourSlideshow.h"
#include "MenuPictures.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIBuildCommands.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "Utilities/VEZIMenuDropTargetManager.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

class ThemedMenuDisc : public ProgramWindowFixture {
protected:
    bool resizesWindow() const override { return true; }
};

} // namespace

TEST_F(ThemedMenuDisc, EachFactoryThemeLooksTheSameInTheEditorTheSimulatorAndOnTheDisc)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    ASSERT_TRUE(isValidOID(movieTrack(30, false)));
    const DVDOID track = DVDTrackInterface(project).getDiskTrackID(0);
    // A second disc language, French.
    const DVDOID french = disc.newLanguage(~0u);
    programRunUntilIdle();
    ASSERT_TRUE(isValidOID(french));
    DVDLanguageInterface(project).setLanguageCode(french, uint16_t('f' << 8 | 'r'));
    programRunUntilIdle();
    ASSERT_EQ(disc.getNumDiskLanguages(), 2u);

    QAVThemeManager& manager = QAVThemeManager::getSharedThemeManager();
    for (const char* name : {"Slate", "Meadow", "Ember"}) {
        SCOPED_TRACE(name);
        QAVThemePtr theme;
        for (uint32_t i = 0; i < manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, true); ++i)
            if (const QAVThemePtr t = manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, i, true);
                t->getUserName() == QLatin1String(name))
                theme = t;
        ASSERT_TRUE(theme);
        const QImage picture(theme->getBundlePath() + QStringLiteral("/Contents/Resources/Background.bmp"));
        const QVariantMap themeFont = theme->getDictionary()
                                          .value(QStringLiteral("Styles")).toMap()
                                          .value(QStringLiteral("StyleName_Button")).toMap()
                                          .value(QStringLiteral("ButtonTextStyle_Font")).toMap()
                                          .value(QStringLiteral("Data")).toMap();
        ASSERT_FALSE(themeFont.isEmpty());
        ASSERT_EQ(picture.size(), QSize(720, 480));

        // A new, empty menu, the only one of the disc, dressed by a click on the theme.
        while (disc.getNumDiskMenus() > 0)
            ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
        const DVDOID menu = disc.newMenu(~0u);
        programRunUntilIdle();
        ASSERT_NE(openMenuEditor(menu), nullptr);
        ASSERT_NO_FATAL_FAILURE(clickTheme(QString::fromLatin1(name)));
        ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(menu) > 0; })) << "the theme's buttons came";
        const uint32_t count = menus.getNumMenuDVDButtons(menu);
        std::vector<QRectF> rects;
        for (uint32_t i = 0; i < count; ++i) {
            const DVDOID button = menus.getMenuDVDButtonID(menu, i);
            buttons.setButtonText(button, QStringLiteral("Scene %1").arg(i + 1));
            buttons.setButtonTarget(button, track);
            rects.push_back(buttons.getButtonRect(button).adjusted(-6, -6, 6, 6));
            EXPECT_NE(buttons.getButtonShapeAsset(button), 0u) << "the theme's shape on button " << i + 1;
            // The text takes the theme's button text style.
            const QFont font = buttons.getButtonText(button).attributesAt(0).value(kDVDFontAttribute).value<QFont>();
            EXPECT_EQ(font.family(), themeFont.value(QStringLiteral("Name")).toString()) << "button " << i + 1;
            EXPECT_EQ(font.pointSizeF(), themeFont.value(QStringLiteral("Size")).toDouble()) << "button " << i + 1;
        }
        disc.setDiskStartupAction(menu);
        programRunUntilIdle();
        const auto outsideButtons = [&](double s) {
            return [&rects, s](int x, int y) {
                for (const QRectF& r : rects)
                    if (inside(r, s, s)(x, y))
                        return false;
                return true;
            };
        };

        // The menu renderer's own still of the menu, in each language, drawn as the build draws it.
        const std::vector<QImage> stills = exportedStills(menu, 2);
        ASSERT_EQ(stills.size(), 2u) << "no export renderer";
        for (const QImage& still : stills) {
            ASSERT_EQ(still.size(), QSize(720, 480));
            EXPECT_LT(meanDifference(still, picture, outsideButtons(1)), 2.0) << "the renderer's still is the theme's picture";
        }

        // Project > Simulate: the menu's frame as the simulator draws it.
        const QImage simulated = simulatedMenu();
        ASSERT_FALSE(simulated.isNull()) << "the simulator showed no menu";
        simulated.save(programTestOutputFolder() + QStringLiteral("/themed-menu-simulator-%1.png").arg(QLatin1String(name)));
        {
            const QImage expected = stills[0].scaled(simulated.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const double s = double(simulated.width()) / 720.0;
            EXPECT_LT(meanDifference(simulated, expected, outsideButtons(s)), 6.0) << "the simulator's background";
            EXPECT_GT(lumaCorrelation(simulated, expected, outsideButtons(s)), 0.9) << "the simulator's background";
            // The first button is selected: its highlight shows over the renderer's picture. The others
            // are as the renderer drew them.
            EXPECT_GT(meanDifference(simulated, expected, inside(rects[0], s, s)), 2.0) << "the selected button's highlight";
            for (size_t i = 1; i < rects.size(); ++i) {
                EXPECT_LT(meanDifference(simulated, expected, inside(rects[i], s, s)), 12.0) << "the simulator's button " << i + 1;
                EXPECT_GT(lumaCorrelation(simulated, expected, inside(rects[i], s, s)), 0.7) << "the simulator's button " << i + 1;
            }
        }

        // Disc > Build… into a fresh folder; each language's menu picture as ffmpeg decodes it.
        const QString target = home.filePath(QStringLiteral("Build-%1").arg(QLatin1String(name)));
        ASSERT_NO_FATAL_FAILURE(build(target));
        const std::vector<QImage> decoded = decodedMenus(target);
        ASSERT_EQ(decoded.size(), 2u) << "one still picture per language";
        // The still encoder takes the picture from gamma 1.8 to 2.2, which lifts the dark and middle
        // levels by up to 17: the levels are compared loosely, the picture's structure closely.
        for (size_t language = 0; language < decoded.size(); ++language) {
            SCOPED_TRACE(language + 1);
            const QImage& shown = decoded[language];
            ASSERT_EQ(shown.size(), QSize(720, 480));
            shown.save(programTestOutputFolder() +
                       QStringLiteral("/themed-menu-disc-%1-%2.png").arg(QLatin1String(name)).arg(language + 1));
            EXPECT_LT(meanDifference(shown, picture, outsideButtons(1)), 20.0) << "the disc's background is the theme's";
            EXPECT_GT(lumaCorrelation(shown, picture, outsideButtons(1)), 0.9) << "the disc's background is the theme's";
            for (size_t i = 0; i < rects.size(); ++i) {
                EXPECT_LT(meanDifference(shown, stills[language], inside(rects[i])), 20.0) << "button " << i + 1;
                EXPECT_GT(lumaCorrelation(shown, stills[language], inside(rects[i])), 0.95)
                    << "the shape and text of button " << i + 1;
            }
        }
    }
}

// A PAL disc's menu in the default look (no theme), with a submenu button made by the editor's command
// and a track button made by dropping the track. The default button style fills in no text: the names
// the editor shows on such buttons ("Button", the track's name) are its overlay labels, drawn in the
// canvas's own pixels and never part of the menu's picture. Texts the author gives the buttons are
// drawn by the build's renderer and are on the disc as ffmpeg decodes it.
TEST_F(ThemedMenuDisc, APALMenusDefaultButtonsShowTheAuthorsTextsOnTheDisc)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    ASSERT_TRUE(isValidOID(movieTrack(30, true)));
    ASSERT_FALSE(disc.isNTSC());
    const DVDOID track = DVDTrackInterface(project).getDiskTrackID(0);
    while (disc.getNumDiskMenus() > 0)
        ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
    const DVDOID menu = disc.newMenu(~0u);
    programRunUntilIdle();
    VEZIMenuEditorModule* editor = openMenuEditor(menu);
    ASSERT_NE(editor, nullptr);
    editor->addSubmenuWithMenuButton();
    programRunUntilIdle();
    {
        QMimeData drag;
        VEZIProjectItem::writeToMimeData(drag, {*VEZIProjectItem::projectItemFromOID(track, project)});
        const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
        programRunUntilIdle();
        ASSERT_TRUE(manager->performDefaultDragOperation(drag, 0, QPointF(80, 380)));
        ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(menu) == 2u; }));
        programRunUntilIdle();
    }
    const DVDOID submenu = menus.getMenuDVDButtonID(menu, 0), play = menus.getMenuDVDButtonID(menu, 1);
    EXPECT_EQ(buttons.getButtonTarget(play), track);
    for (const DVDOID button : {submenu, play}) {
        EXPECT_FALSE(buttons.getButtonName(button).isEmpty()) << "the name the editor's label shows";
        EXPECT_TRUE(buttons.getButtonText(button).isEmpty()) << "the default style gives no text";
    }
    disc.setDiskStartupAction(menu);
    programRunUntilIdle();

    // The menu's picture as the build's renderer draws it.
    const auto still = [&] {
        const std::vector<QImage> stills = exportedStills(menu);
        return stills.empty() ? QImage() : stills.front();
    };
    const QImage bare = still();
    ASSERT_EQ(bare.size(), QSize(720, 576));
    // The button's text sits below its 180 x 120 area (the default text position): the region
    // compared is the strip under the button, flat background where no text is.
    const auto textStrip = [&](DVDOID button) {
        const QRectF r = buttons.getButtonRect(button);
        return QRectF(r.left() - 20, r.bottom(), r.width() + 40, 50);
    };
    const QRectF submenuArea = textStrip(submenu), playArea = textStrip(play);

    // Texts typed for both buttons, in the default style's look.
    buttons.setButtonText(submenu, QStringLiteral("Chapters"));
    buttons.setButtonText(play, QStringLiteral("Play Film"));
    programRunUntilIdle();
    ASSERT_FALSE(buttons.getButtonText(submenu).isEmpty());
    const QImage texted = still();
    ASSERT_EQ(texted.size(), QSize(720, 576));
    texted.save(programTestOutputFolder() + QStringLiteral("/pal-default-menu-still.png"));
    // The renderer draws the texts: the regions differ from the text-less picture's.
    EXPECT_GT(meanDifference(texted, bare, inside(submenuArea)), 1.0) << "the renderer drew the submenu button's text";
    EXPECT_GT(meanDifference(texted, bare, inside(playArea)), 1.0) << "the renderer drew the track button's text";

    // Disc > Build…; the menu's picture as ffmpeg decodes it.
    const QString target = home.filePath(QStringLiteral("Build-PAL"));
    ASSERT_NO_FATAL_FAILURE(build(target));
    const std::vector<QImage> decoded = decodedMenus(target);
    // The track button shows the film, so the menu moves: its first picture is the still's time.
    ASSERT_FALSE(decoded.empty());
    const QImage& shown = decoded[0];
    ASSERT_EQ(shown.size(), QSize(720, 576));
    shown.save(programTestOutputFolder() + QStringLiteral("/pal-default-menu-disc.png"));
    for (const QRectF& area : {submenuArea, playArea}) {
        EXPECT_LT(meanDifference(shown, texted, inside(area)), 10.0) << "the disc shows the renderer's text";
        // On the flat background the text is all the luma there is to correlate.
        EXPECT_GT(lumaCorrelation(shown, texted, inside(area)), 0.9) << "the disc shows the button's text";
    }
}

// An HD DVD project's menu keeps its HD size (a new one's, 1280 x 720) when a factory theme (drawn at
// 720 x 480, naming no size of its own) is clicked in Window > Themes: the renderer draws the theme's
// picture scaled to the whole menu and the build writes the menu at that size, as ffprobe reads it.
TEST_F(ThemedMenuDisc, AnHDDVDMenuKeepsItsHDSizeUnderAFactoryTheme)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    programRunUntilIdle();
    ASSERT_TRUE(isValidOID(movieTrack(30, false)));
    const DVDOID track = DVDTrackInterface(project).getDiskTrackID(0);
    while (disc.getNumDiskMenus() > 0)
        ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
    const DVDOID menu = disc.newMenu(~0u);
    programRunUntilIdle();
    const auto size = [&] {
        const DVDResolutionSpecPtr spec = menus.getMenuResolutionSpec(menu);
        return spec ? QSize(int(spec->width()), int(spec->height())) : QSize();
    };
    const QSize hd = size();
    ASSERT_GT(hd.width(), 720) << "a new HD DVD menu";

    ASSERT_NE(openMenuEditor(menu), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTheme(QStringLiteral("Slate")));
    ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(menu) > 0; })) << "the theme's buttons came";
    EXPECT_EQ(size(), hd) << "the theme left the menu's HD size";
    std::vector<QRectF> rects;
    for (uint32_t i = 0; i < menus.getNumMenuDVDButtons(menu); ++i) {
        const DVDOID button = menus.getMenuDVDButtonID(menu, i);
        buttons.setButtonText(button, QStringLiteral("Scene %1").arg(i + 1));
        buttons.setButtonTarget(button, track);
        rects.push_back(buttons.getButtonRect(button).adjusted(-12, -12, 12, 12));
    }
    disc.setDiskStartupAction(menu);
    programRunUntilIdle();
    const auto outsideButtons = [&rects](int x, int y) {
        for (const QRectF& r : rects)
            if (inside(r)(x, y))
                return false;
        return true;
    };
    QImage theme;
    {
        QAVThemeManager& manager = QAVThemeManager::getSharedThemeManager();
        for (uint32_t i = 0; i < manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, true); ++i)
            if (const QAVThemePtr t = manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, i, true);
                t->getUserName() == QLatin1String("Slate"))
                theme = QImage(t->getBundlePath() + QStringLiteral("/Contents/Resources/Background.bmp"));
    }
    ASSERT_EQ(theme.size(), QSize(720, 480));
    const QImage scaled = theme.scaled(hd, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);

    // The build's renderer, on its own thread: the theme's picture over the whole HD menu.
    QImage still;
    std::thread exporter([&] {
        std::unique_ptr<VEZIMenuRenderer> renderer = VEZIMenuRenderer::initWithForExport();
        if (!renderer)
            return;
        renderer->setMenu(menu, &project);
        still = renderer->exportStillImage(0, uint64_t(0));
        if (still.isNull())
            still = renderer->exportStillImage(0, uint64_t(0));
    });
    exporter.join();
    ASSERT_EQ(still.size(), hd);
    EXPECT_GT(lumaCorrelation(still, scaled, outsideButtons), 0.9) << "the theme's picture fills the menu";

    // Disc > Build…: the menu's EVO is HD video.
    const QString target = home.filePath(QStringLiteral("Build-HD"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->chosenFiles = {target};
    panels->alerts.clear();
    VEZIBuildCommands(*document).build();
    ASSERT_TRUE(programWaitFor([&] { return !panels->alerts.empty(); }, 300000));
    ASSERT_EQ(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007));
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "stream=codec_name,width,height", "-of", "csv=p=0",
                                             target + "/HVDVD_TS/HV001M01.EVO"});
    ASSERT_TRUE(ffprobe.waitForFinished(60000));
    // ffprobe ends the line with a comma when the stream has side data.
    const QString probed = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(probed.startsWith(QStringLiteral("mpeg2video,%1,%2").arg(hd.width()).arg(hd.height())))
        << probed.toStdString() << ffprobe.readAllStandardError().toStdString();
}

// A saved project with a themed menu, opened again: showing the menu in its editor changes nothing, so
// there is nothing to save on quitting and no undo step.
TEST_F(ThemedMenuDisc, ShowingASavedProjectsMenuLeavesTheProjectUnchanged)
{
    DVDDiskInterface disc(*document->project());
    ASSERT_TRUE(isValidOID(movieTrack(30, false)));
    const DVDOID track = DVDTrackInterface(*document->project()).getDiskTrackID(0);
    ASSERT_GT(disc.getNumDiskMenus(), 0u) << "a new project has a menu";
    DVDOID menu = disc.getDiskMenuID(0);
    ASSERT_NE(openMenuEditor(menu), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTheme(QStringLiteral("Meadow")));
    DVDMenuInterface menus(*document->project());
    ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(menu) > 0; }));
    DVDButtonInterface(*document->project()).setButtonText(menus.getMenuDVDButtonID(menu, 0), QStringLiteral("Play"));
    DVDButtonInterface(*document->project()).setButtonTarget(menus.getMenuDVDButtonID(menu, 0), track);
    // A second button goes to a slideshow.
    const ColourSlideshow slideshow = makeColourSlideshow(*document->project(), home, {Qt::red, Qt::blue}, 2);
    if (menus.getNumMenuDVDButtons(menu) > 1)
        DVDButtonInterface(*document->project()).setButtonTarget(menus.getMenuDVDButtonID(menu, 1), slideshow.track);
    disc.setDiskStartupAction(menu);
    programRunUntilIdle();
    panels->savePath = home.filePath(QStringLiteral("Looked At.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    programRunUntilIdle();
    ASSERT_FALSE(document->isDocumentEdited());
    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());

    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    ASSERT_FALSE(document->isDocumentEdited()) << "just opened";
    menu = DVDDiskInterface(*document->project()).getDiskMenuID(0);
    KorrelUndoManager* undo = document->project()->getUndoManager()->getKorrelUndoManager();
    const size_t steps = undo->undoCount();
    VEZIMenuEditorModule* editor = openMenuEditor(menu);
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    programRunUntilIdle();
    // A click on the first button selects it.
    QWidget* canvas = editor->canvasWidget();
    const QRectF box = DVDButtonInterface(*document->project()).getButtonRect(DVDMenuInterface(*document->project()).getMenuDVDButtonID(menu, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      QPoint(int(box.center().x() * canvas->width() / 720.0), int(box.center().y() * canvas->height() / 480.0)));
    programRunUntilIdle();
    EXPECT_FALSE(document->isDocumentEdited()) << "the last undo step: " << undo->undoActionName().toStdString();
    EXPECT_EQ(undo->undoCount(), steps);
    inspector.toggleWindow();
    programRunUntilIdle();
}

// The program itself opens a saved project whose themed menu shows in its editor, and quits as on SIGTERM:
// it ends cleanly, and the leak check of a sanitizer build reports nothing, with the program's own options
// (none from this test's environment, nothing preloaded). Mesa's software driver, loaded for the window's
// OpenGL context, keeps tables of its own from its start-up and its display lists, and the GLX library
// unloads it while the X connection closes at exit, before the check: the program keeps the driver loaded
// so that they stay the driver's (they were reported as 240 bytes from an unknown module).
TEST_F(ThemedMenuDisc, TheProgramShowingASavedThemedMenuQuitsWithNoLeakReported)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "xwininfo is not installed";
    ASSERT_TRUE(isValidOID(movieTrack(30, false)));
    const DVDOID menu = DVDDiskInterface(*document->project()).getDiskMenuID(0);
    ASSERT_NE(openMenuEditor(menu), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTheme(QStringLiteral("Meadow")));
    ASSERT_TRUE(programWaitFor([&] { return DVDMenuInterface(*document->project()).getNumMenuDVDButtons(menu) > 0; }));
    panels->savePath = home.filePath(QStringLiteral("Shown Again.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LD_PRELOAD", "VANTARO_PORT_SCOPE"})
        env.remove(QString::fromLatin1(name));
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(VANTARO_PROGRAM_PATH));
    program.setArguments({bundle});
    program.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    QObject::connect(&program, &QProcess::readyRead, &program, [&] { output += QString::fromUtf8(program.readAll()); });
    program.start();
    ASSERT_TRUE(program.waitForStarted(30000));
    // Its project window shows: the X server has a window of the program's class named after the project,
    // and maps it. The menu's editor is drawn in it once the window's picture holds still for three looks.
    const auto xwininfo = [](const QStringList& args) {
        QProcess tool;
        tool.start(QStringLiteral("xwininfo"), args);
        return tool.waitForFinished(10000) ? QString::fromUtf8(tool.readAllStandardOutput()) : QString();
    };
    const auto projectWindow = [&]() -> WId {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"Shown Again\": \\(\"Vantaro\""))
                                              .match(xwininfo({"-root", "-tree"}));
        if (!m.hasMatch() || !xwininfo({"-id", m.captured(1)}).contains(QLatin1String("IsViewable")))
            return 0;
        return WId(m.captured(1).toULongLong(nullptr, 16));
    };
    WId shown = 0;
    ASSERT_TRUE(programWaitFor([&] { return program.state() != QProcess::Running || (shown = projectWindow()) != 0; }, 60000))
        << "the program showed no project window: " << output.toStdString();
    QImage last;
    QElapsedTimer looking;
    looking.start();
    for (int alike = 0; alike < 3 && program.state() == QProcess::Running && looking.elapsed() < 30000;) {
        programRunLoop(200); // the looks' spacing: another process draws the screen
        const QImage now = QGuiApplication::primaryScreen()->grabWindow(shown).toImage();
        alike = !now.isNull() && now == last ? alike + 1 : 0;
        last = now;
    }
    last.save(programTestOutputFolder() + QStringLiteral("/themed-menu-program.png"));
    ASSERT_EQ(program.state(), QProcess::Running) << output.toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(programWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000)) << output.toStdString();
    output += QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("LeakSanitizer"))) << output.toStdString();
}
