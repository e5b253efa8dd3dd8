// The first-launch dialog through the launch path, answered with the window system's own events
// (xdotool): it shows once in a run, whatever happens to the default layout's file afterwards; the
// project is of the format chosen in it; its Cancel ends the real program with no project window and
// no second dialog.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Preferences/VEZIPreferences.h"
#include "Preferences/VEZIPreferencesPane.h"
#include "Runtime/UserDefaults.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <csignal>
#include <set>

namespace {

QStringList clickAt(QPoint global)
{
    return {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"};
}

// The item of the window's main menu chosen by clicks on the menu bar's title and on the item.
void chooseByClicks(QMainWindow* window, const QString& title, const QString& text)
{
    QAction* top = nullptr;
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->text().remove(u'&') == title)
            top = a;
    ASSERT_NE(top, nullptr) << title.toStdString();
    QMenu* menu = top->menu();
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == text)
            item = a;
    ASSERT_NE(item, nullptr) << text.toStdString();
    const QRect at = window->menuBar()->actionGeometry(top);
    ASSERT_TRUE(programXdotool(clickAt(window->menuBar()->mapToGlobal(at.center()))));
    ASSERT_TRUE(programWaitFor([&] { return menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed(); }));
    programRunUntilIdle();
    ASSERT_TRUE(programXdotool(clickAt(menu->mapToGlobal(menu->actionGeometry(item).center())), ProgramXdotoolWait::Serving));
}

// A click on the widget's middle, or on a radio button's round indicator (it answers clicks on its
// indicator and label only).
void click(QWidget* w)
{
    const QPoint local = qobject_cast<QRadioButton*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
    ASSERT_TRUE(programXdotool(clickAt(w->mapToGlobal(local))));
    programRunUntilIdle();
}

class ProgramFirstLaunch : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }

    // As the fixture's, but the dialog is answered by clicks: HD DVD, then OK; each showing counted.
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_DATA_DIRS", home.filePath("machine").toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        Platform::UserDefaults::standard().setInteger(0, QStringLiteral("LaunchAction"));
        // A 4:3 DVD before the first launch (whatever an earlier test left), so that the dialog's HD DVD
        // is a change and the DVD's shape is seen to stay.
        VEZIUserPreferences().setDefaultDVDStandardVersion(1);
        VEZIUserPreferences().setDefaultDisplayMode(0, 1);
        VEZIShellPanels::setShared(panels);
        VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);
        answerer.setInterval(50);
        QObject::connect(&answerer, &QTimer::timeout, &answerer, [this] { answer(); });
        answerer.start();
        ASSERT_NO_FATAL_FAILURE(launch({}));
    }

    void TearDown() override
    {
        answerer.stop();
        ProgramWindowFixture::TearDown();
        VEZIUserPreferences().setDefaultDVDStandardVersion(1);
    }

    void answer()
    {
        auto* dialog = dynamic_cast<VEZITemplateStartupController*>(QApplication::activeModalWidget());
        // Shown, placed and active (under a window manager once it has framed and placed it).
        if (!dialog || dialog == answered || !dialog->windowHandle() || !dialog->windowHandle()->isExposed() ||
            !dialog->isActiveWindow())
            return;
        QRadioButton* hdDVD = nullptr;
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text() == QLatin1String("HD DVD"))
                hdDVD = radio;
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!hdDVD || !buttons)
            return;
        answered = dialog;
        ++shown;
        // What the dialog's shape shows once HD DVD is chosen (read as OK closes it).
        QObject::connect(dialog, &QDialog::finished, &answerer, [this, dialog] {
            QButtonGroup* shape = dialog->pictureShapeMatrix();
            shapeAtOK = shape->checkedId();
            shapeEnabledAtOK = shape->button(0)->isEnabled() || shape->button(1)->isEnabled();
        });
        // On the round indicator: a radio button answers clicks on its indicator and label only.
        QStringList clicks = clickAt(hdDVD->mapToGlobal(QPoint(8, hdDVD->height() / 2)));
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        clicks << "sleep" << "0.3" << clickAt(ok->mapToGlobal(ok->rect().center()));
        EXPECT_TRUE(programXdotool(clicks));
    }

    QTimer answerer;
    QPointer<QDialog> answered;
    int shown = 0;
    int shapeAtOK = -1;
    bool shapeEnabledAtOK = true;
};

} // namespace

TEST_F(ProgramFirstLaunch, AnsweredOnceTheProjectIsOfTheChosenFormatAndFileNewAsksNoMore)
{
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shapeAtOK, 1) << "with HD DVD chosen the dialog's shape shows 16:9";
    EXPECT_FALSE(shapeEnabledAtOK) << "with HD DVD chosen the dialog's shape can be changed";
    EXPECT_EQ(VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(1), 0) << "the DVD's shape changed";
    EXPECT_EQ(VEZIUserPreferences().getDefaultDVDStandardVersion(), 2);
    EXPECT_EQ(DVDDiskInterface(*document->project()).getDVDStandardVersion(), 2) << "the project is not the HD DVD chosen";

    // The default layout's file gone (not written, or written late): File > New, clicked, makes an HD
    // DVD project in the layout chosen, without the question.
    const QString stored = VEZIWorkspaceTemplateManager::sharedInstance().defaultTemplatePath();
    ASSERT_TRUE(QFileInfo::exists(stored));
    ASSERT_TRUE(QFile::remove(stored));
    VEZIProjectDocument* first = document;
    ASSERT_NO_FATAL_FAILURE(chooseByClicks(window, QStringLiteral("File"), QStringLiteral("New")));
    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
    ASSERT_TRUE(programWaitFor([&] { return controller.currentDocument() && controller.currentDocument() != first; }));
    // The new window shown and drawn: a dialog it set off would have come by then.
    VEZIProjectDocument* next = controller.currentDocument();
    auto* nextSpace = dynamic_cast<VEZIProjectWorkspaceModule*>(next->workspace());
    QWidget* nextWindow = nextSpace && nextSpace->view() ? nextSpace->view()->window() : nullptr;
    ASSERT_NE(nextWindow, nullptr);
    ASSERT_TRUE(programAwait("the new project's window shows and holds still", [&] {
        return nextWindow->isVisible() && programWaitForStillPicture(nextWindow, {}, 1000);
    }));
    EXPECT_EQ(shown, 1) << "the first-launch dialog came back";
    ASSERT_NO_FATAL_FAILURE(adopt(next));
    EXPECT_EQ(DVDDiskInterface(*document->project()).getDVDStandardVersion(), 2);
    EXPECT_TRUE(window->isVisible());
}

// The real program on a fresh home: Cancel (Escape in the dialog) ends it; no second dialog shows.
TEST(VantaroFirstLaunchProgram, CancelQuitsTheProgram)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProgram(QStringLiteral(VANTARO_PROGRAM_PATH));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_DATA_DIRS", home.filePath("machine"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.remove("VANTARO_PORT_SCOPE");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString pid = QString::number(program.processId());

    // The program's visible windows named as the dialog is.
    const auto dialogs = [&] {
        QString output;
        programXdotool({"search", "--onlyvisible", "--pid", pid, "--name", "^Welcome$"}, ProgramXdotoolWait::Blocking, &output);
        std::set<QString> ids;
        for (const QString& id : output.split(u'\n', Qt::SkipEmptyParts))
            ids.insert(id.trimmed());
        return ids;
    };
    std::set<QString> first;
    ASSERT_TRUE(programWaitFor([&] { return !(first = dialogs()).empty(); }, 60000)) << "no first-launch dialog";
    const QString id = *first.begin();
    QString geometry;
    ASSERT_TRUE(programXdotool({"getwindowgeometry", "--shell", id}, ProgramXdotoolWait::Blocking, &geometry));
    int x = 0, y = 0;
    for (const QString& line : geometry.split(u'\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    // A click on its message gives it the keyboard, with or without a window manager; then Escape. Again
    // while that same dialog still shows (the click came before it could take it), never to another.
    bool cameBack = false;
    bool ended = false;
    for (int attempt = 0; attempt < 6 && !ended && !cameBack; ++attempt) {
        if (!dialogs().count(id))
            break;
        programXdotool({"mousemove", QString::number(x + 30), QString::number(y + 12), "click", "1", "sleep", "0.3", "key", "Escape"});
        ended = programWaitFor(
            [&] {
                if (program.state() == QProcess::NotRunning)
                    return true;
                for (const QString& shownId : dialogs())
                    if (!first.count(shownId))
                        cameBack = true;
                return cameBack;
            },
            5000);
    }
    if (!ended && !cameBack)
        ended = programWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000);
    EXPECT_FALSE(cameBack) << "a second first-launch dialog showed after Cancel";
    EXPECT_TRUE(ended && program.state() == QProcess::NotRunning) << "the program did not quit after Cancel";
    if (program.state() != QProcess::NotRunning) {
        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForFinished(10000);
    } else {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

namespace {

// A DVD first launched with 16:9 chosen.
class ProgramNewMenuShape : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }
    int firstLaunchPictureShape() const override { return 1; }
    void TearDown() override
    {
        ProgramWindowFixture::TearDown();
        VEZIUserPreferences().setDefaultDisplayMode(0, 1);
        VEZIUserPreferences().setDefaultDVDStandardVersion(1);
    }
};

} // namespace

// Preferences > Build holds the shape of new menus and tracks (HD DVD: 16:9, not to be changed);
// 4:3 clicked there, Project > Add Menu makes a 4:3 menu.
TEST_F(ProgramNewMenuShape, ChosenInPreferencesANewMenuIsOfThatShape)
{
    ASSERT_EQ(VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(1), 2);
    QAction* item = menuItem(QStringLiteral("Edit"), QStringLiteral("Preferences…"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    VEZIPreferences* preferences = VEZIPreferences::sharedPreferences();
    ASSERT_NE(preferences, nullptr);
    ASSERT_TRUE(programWaitFor([&] {
        return preferences->isVisible() && preferences->windowHandle()->isExposed() && preferences->isActiveWindow();
    }));
    programRunUntilIdle();
    QWidget* buildItem = nullptr;
    for (QAction* a : preferences->toolbar()->actions())
        if (a->text() == QLatin1String("Build"))
            buildItem = preferences->toolbar()->widgetForAction(a);
    ASSERT_NE(buildItem, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(buildItem));
    ASSERT_TRUE(programWaitFor([&] {
        return preferences->selectedPane() && preferences->selectedPane()->identifier() == QLatin1String("VEZIBuildFormatPrefsModule");
    }));
    QWidget* view = preferences->selectedPane()->view();
    const auto cell = [view](const char* matrix, int tag) {
        return view->findChild<QRadioButton*>(QStringLiteral("%1%2").arg(QLatin1String(matrix)).arg(tag));
    };
    QRadioButton* dvd = cell("m_discFormatMatrix", 0);
    QRadioButton* hdDVD = cell("m_discFormatMatrix", 1);
    QRadioButton* narrow = cell("m_pictureShapeMatrix", 0);
    QRadioButton* wide = cell("m_pictureShapeMatrix", 1);
    ASSERT_TRUE(dvd && hdDVD && narrow && wide);
    // Where the first-launch dialog's other choices are, in its words.
    EXPECT_EQ(narrow->text(), QStringLiteral("4:3 (standard)"));
    EXPECT_EQ(wide->text(), QStringLiteral("16:9 (widescreen)"));
    EXPECT_TRUE(dvd->isChecked());
    EXPECT_TRUE(wide->isChecked()) << "the first launch's 16:9";
    EXPECT_TRUE(narrow->isEnabled());

    ASSERT_NO_FATAL_FAILURE(click(narrow));
    ASSERT_NO_FATAL_FAILURE(click(hdDVD));
    EXPECT_TRUE(wide->isChecked()) << "an HD DVD is always 16:9";
    EXPECT_FALSE(narrow->isEnabled());
    EXPECT_FALSE(wide->isEnabled());
    ASSERT_NO_FATAL_FAILURE(click(narrow)); // disabled: nothing changes
    EXPECT_TRUE(wide->isChecked());
    ASSERT_NO_FATAL_FAILURE(click(dvd));
    EXPECT_TRUE(narrow->isChecked()) << "the DVD's 4:3 comes back with DVD";
    EXPECT_TRUE(narrow->isEnabled());
    ASSERT_NO_FATAL_FAILURE(click(preferences->okButton()));
    ASSERT_TRUE(programWaitFor([&] { return !preferences->isVisible(); }));
    EXPECT_EQ(VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(1), 0);
    EXPECT_EQ(VEZIUserPreferences().getDefaultDVDStandardVersion(), 1);

    DVDDiskInterface disc(*document->project());
    const auto menus = [&] {
        std::set<DVDOID> ids;
        for (uint32_t i = 0; i < disc.getNumDiskMenus(); ++i)
            ids.insert(disc.getDiskMenuID(i));
        return ids;
    };
    const std::set<DVDOID> before = menus();
    ASSERT_NO_FATAL_FAILURE(chooseByClicks(window, QStringLiteral("Project"), QStringLiteral("Add Menu")));
    ASSERT_TRUE(programWaitFor([&] { return menus().size() == before.size() + 1; }));
    for (DVDOID menu : menus())
        if (!before.count(menu))
            EXPECT_FALSE(DVDMenuInterface(*document->project()).isMenuAspectRatio16x9(menu))
                << "the new menu is 16:9 after 4:3 was chosen in Preferences";
}
