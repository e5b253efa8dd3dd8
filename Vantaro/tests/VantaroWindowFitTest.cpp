// The program's windows on small screens, with a window manager and without one: an HD DVD project
// opened in the Basic layout has its project window whole in the screen's free area (its title bar
// too, once a window manager has framed it), its menu editor shows the whole of a 1280 x 720 and of a
// 1920 x 1080 menu in its pane (also once the window was made smaller), and the inspector, showing a button clicked on the canvas or the
// disc's tall pane, lies whole on the screen. The screen's size comes from VANTARO_TEST_SCREEN (the
// suite also runs at 1280 x 800, 1366 x 768 and 1920 x 1080, see Vantaro/CMakeLists.txt). Screenshots
// of the whole screen go to the test output folder.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "MenuEditor/VEZIMenuEditorModule.h"

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QScreen>

#include <cmath>

namespace {

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class ProgramWindowFit : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }
    bool resizesWindow() const override { return false; } // the Basic layout's own frame, fitted to the screen

    void SetUp() override
    {
        // The first-launch dialog starts on the format of the preferences and is accepted as it is.
        VEZIUserPreferences().setDefaultDVDStandardVersion(2);
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
        ASSERT_EQ(DVDDiskInterface(*document->project()).getDVDStandardVersion(), 2);
    }

    QRect room() const { return window->screen()->availableGeometry(); }

    // Once a window manager frames the window (its frame then holds the content and more).
    static ::testing::AssertionResult framed(QWidget* w)
    {
        if (!programUnderWindowManager())
            return ::testing::AssertionSuccess();
        return programAwait("the window manager framed the window", [w] {
            return w->frameGeometry() != w->geometry() && w->frameGeometry().contains(w->geometry());
        });
    }

    void screenshot(const QString& name) const
    {
        window->screen()->grabWindow(0).save(QStringLiteral("%1/vantaro-window-fit-%2-%3x%4%5.png")
                                                 .arg(programTestOutputFolder(), name)
                                                 .arg(window->screen()->geometry().width())
                                                 .arg(window->screen()->geometry().height())
                                                 .arg(programUnderWindowManager() ? QStringLiteral("-framed") : QString()));
    }
};

TEST_F(ProgramWindowFit, TheProjectWindowItsMenuEditorAndTheInspectorShowWholeOnTheScreen)
{
    ASSERT_TRUE(framed(window));
    EXPECT_TRUE(programWaitFor([&] { return room().contains(window->frameGeometry()); }, 5000))
        << "the project window's frame " << describe(window->frameGeometry()) << " in the free area " << describe(room());

    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = DVDDiskInterface(project).newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    const DVDOID button = menus.newMenuButton(menu, -1);
    ASSERT_TRUE(isValidOID(button));
    programRunLoop();

    struct Size {
        const QString& resolution;
        int width, height;
    };
    VEZIMenuEditorModule* editor = nullptr;
    for (const Size& size : {Size{DVDResolution1280x720at5994p, 1280, 720}, Size{DVDResolution1920x1080at2997i, 1920, 1080}}) {
        SCOPED_TRACE(size.width);
        menus.setMenuResolution(menu, size.resolution);
        const DVDResolutionSpecPtr spec = menus.getMenuResolutionSpec(menu);
        ASSERT_TRUE(spec && int(spec->width()) == size.width && int(spec->height()) == size.height);
        editor = openMenuEditor(menu);
        ASSERT_NE(editor, nullptr);
        QWidget* canvas = editor->canvasWidget();
        QAbstractScrollArea* scroller = nullptr;
        for (QWidget* w = canvas->parentWidget(); w && !scroller; w = w->parentWidget())
            scroller = qobject_cast<QAbstractScrollArea*>(w);
        ASSERT_NE(scroller, nullptr);
        const auto shown = [&] { return QRect(canvas->mapToGlobal(QPoint(0, 0)), canvas->size()); };
        const auto pane = [&] { return QRect(scroller->viewport()->mapToGlobal(QPoint(0, 0)), scroller->viewport()->size()); };
        // The whole menu in the pane, at its own shape, and the pane on the screen.
        const auto whole = [&] {
            const QRect c = shown();
            return c.width() > 100 && pane().contains(c) && room().contains(c) &&
                   std::abs(c.width() * size.height - c.height() * size.width) <= size.width;
        };
        EXPECT_TRUE(programWaitFor(whole, 5000)) << "the canvas " << describe(shown()) << " in its pane " << describe(pane())
                                                 << " on a free area of " << describe(room());
        programWaitForStillPicture(window, {}, 5000);
        screenshot(QStringLiteral("menu-%1").arg(size.width));
        // The window made smaller through the X server, as a user's resize does: the pane shrinks and the
        // menu with it, whole.
        if (size.width == 1920) {
            const QSize smaller(900, 620);
            ASSERT_TRUE(programXdotool({"windowsize", QString::number(window->winId()), QString::number(smaller.width()),
                                        QString::number(smaller.height())}));
            ASSERT_TRUE(programAwait("the window took the smaller size", [&] { return window->size() == smaller; }, 10000))
                << window->width() << "x" << window->height();
            EXPECT_TRUE(programWaitFor(whole, 5000)) << "the canvas " << describe(shown()) << " in its pane " << describe(pane())
                                                     << " of the smaller window";
            programWaitForStillPicture(window, {}, 5000);
            screenshot(QStringLiteral("menu-smaller"));
        }
    }

    // The button clicked on the canvas: the inspector shows it, whole on the screen.
    ASSERT_NE(showInspector(), nullptr);
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    QWidget* panel = inspector.window();
    QWidget* canvas = editor->canvasWidget();
    const QRectF onMenu = DVDButtonInterface(project).getButtonRect(button).intersected(QRectF(0, 0, 1920, 1080));
    ASSERT_FALSE(onMenu.isEmpty());
    const QPoint at = canvas->mapToGlobal(
        QPoint(int(onMenu.center().x() * canvas->width() / 1920), int(onMenu.center().y() * canvas->height() / 1080)));
    window->activateWindow();
    ASSERT_TRUE(programAwait("the project window is active", [&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(programAwait("the inspector shows the clicked button", [&] { return inspector.mainView()->oid() == button; }));
    ASSERT_TRUE(framed(panel));
    EXPECT_TRUE(programWaitFor([&] { return room().contains(panel->frameGeometry()); }, 5000))
        << "Button Properties " << describe(panel->frameGeometry()) << " in the free area " << describe(room());
    screenshot(QStringLiteral("button"));

    // The disc's pane, the tallest.
    const DVDOID disc = DVDDiskInterface(project).getDiskID();
    ASSERT_NO_FATAL_FAILURE(clickInOutline(disc, false));
    ASSERT_TRUE(programAwait("the inspector shows the disc", [&] { return inspector.mainView()->oid() == disc; }));
    EXPECT_TRUE(programWaitFor([&] { return room().contains(panel->frameGeometry()); }, 5000))
        << "the disc's inspector " << describe(panel->frameGeometry()) << " in the free area " << describe(room());
    screenshot(QStringLiteral("disc"));
}

} // namespace
