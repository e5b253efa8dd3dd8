// The inspector as a tool window of the project window: the window system is told it belongs to the
// project window (so a window manager keeps it above that window), it opens beside the window and
// never over its menu bar, it keeps what it shows and its size while Preferences has the keyboard,
// the project window's shortcuts (Ctrl+S) answer while the inspector has the keyboard, Ctrl+Z in a
// field undoes its own typing while the edit lasts and the project's step after it, and it goes
// with the last project and comes back with the next.

#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Commands/VEZIDocumentCommands.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

namespace {

class ProgramInspectorWindow : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }

    VEZIInspectorControllerModule& openInspector()
    {
        VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
        if (!inspector.isVisible())
            menuItem(QStringLiteral("toggleInspectorPanel:"))->trigger();
        EXPECT_TRUE(programAwait("the inspector shows", [&] { return inspector.isVisible(); }));
        EXPECT_TRUE(programAwait("the inspector fits its panes", [&] { return fitted(inspector.window()); }));
        return inspector;
    }
    // The panel has taken the size its panes ask for, and its picture holds still (what a change set
    // off is drawn).
    static bool fitted(QWidget* panel)
    {
        return panel && panel->size() == panel->sizeHint() && programWaitForStillPicture(panel, {}, 1000);
    }
    QAction* menuItem(const QString& action)
    {
        for (QAction* top : window->menuBar()->actions())
            if (top->menu())
                for (QAction* item : top->menu()->actions())
                    if (item->property("action").toString() == action)
                        return item;
        ADD_FAILURE() << "no menu item " << action.toStdString();
        static QAction none;
        return &none;
    }
    // The window the X server was told the given one is transient for (xprop), 0 when none.
    static qulonglong transientFor(QWidget* w)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-id", QString::number(w->winId()), "WM_TRANSIENT_FOR"});
        if (!xprop.waitForFinished(10000))
            return 0;
        const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("window id # (0x[0-9a-fA-F]+)")).match(out);
        return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
    }
    static QString shownName(QWidget* inspector)
    {
        auto* name = inspector->findChild<QLabel*>(QStringLiteral("InspectorName"));
        return name ? name->text() : QString();
    }
};

TEST_F(ProgramInspectorWindow, BelongsToTheProjectWindowAndOpensBesideItsMenuBar)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    QWidget* panel = inspector.window();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), window);
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    if (!QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        EXPECT_EQ(transientFor(panel), qulonglong(window->winId())) << "the window system knows whose tool it is";
    const QRect bar(window->menuBar()->mapToGlobal(QPoint(0, 0)), window->menuBar()->size());
    EXPECT_FALSE(panel->frameGeometry().intersects(bar))
        << "inspector at " << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " menu bar at "
        << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height();

    // Hidden and shown again (Window > Inspector twice), it is still the project window's.
    menuItem(QStringLiteral("toggleInspectorPanel:"))->trigger();
    ASSERT_TRUE(programWaitFor([&] { return !inspector.isVisible(); }));
    menuItem(QStringLiteral("toggleInspectorPanel:"))->trigger();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    EXPECT_EQ(inspector.window()->parentWidget(), window);
}

TEST_F(ProgramInspectorWindow, KeepsWhatItShowsWhilePreferencesHasTheKeyboard)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    QWidget* panel = inspector.window();
    ASSERT_TRUE(programWaitFor([&] { return !shownName(panel).isEmpty(); })) << "the inspector shows the disc";
    const QString name = shownName(panel);
    const QSize size = panel->size();

    menuItem(QStringLiteral("showPreferences:"))->trigger();
    ASSERT_TRUE(programWaitFor([&] {
        QWidget* active = QApplication::activeWindow();
        return active && active != window && active != panel;
    })) << "Preferences has the keyboard";
    // Whatever the switch of the keyboard set off in the inspector is drawn.
    EXPECT_TRUE(programAwait("the inspector's picture holds still", [&] { return programWaitForStillPicture(panel, {}, 1000); }));
    EXPECT_TRUE(inspector.isVisible());
    EXPECT_EQ(shownName(panel).toStdString(), name.toStdString());
    EXPECT_EQ(panel->size(), size);
    EXPECT_EQ(inspector.projectDocument(), document);
    if (QWidget* preferences = QApplication::activeWindow(); preferences && preferences != window)
        preferences->close();
}

TEST_F(ProgramInspectorWindow, CtrlSSavesTheProjectWhileTheInspectorHasTheKeyboard)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    QWidget* panel = inspector.window();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    panels->savePath = home.filePath("Saved.qavproj");
    // The key goes to the inspector's window as the window system hands it over.
    QTest::keyClick(panel->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(programWaitFor([&] { return QFileInfo::exists(panels->savePath); }, 20000))
        << "Ctrl+S in the inspector saved the project";
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(ProgramInspectorWindow, CtrlZInAFieldUndoesTheTypingNotEndedThenTheProjectsStep)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    VEZIInspectorControllerModule& inspector = openInspector();
    QWidget* panel = inspector.window();
    ASSERT_TRUE(programWaitFor([&] { return !shownName(panel).isEmpty(); })) << "the inspector shows the disc";
    Glaze::TextField* field = nullptr;
    for (Glaze::TextField* f : panel->findChildren<Glaze::TextField*>(QStringLiteral("Name")))
        if (f->isVisible())
            field = f;
    ASSERT_NE(field, nullptr);
    MethodsFromInterfaceLayer layer(*document->project());
    const DVDOID disc = DVDDiskInterface(*document->project()).getDiskID();
    const QString before = layer.getPropertyName(disc);
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    field->setFocus();
    ASSERT_TRUE(programWaitFor([&] { return field->hasFocus(); }));
    // Keys through the X server, to the inspector's window.
    const auto xdotool = [](const QStringList& arguments) {
        ASSERT_TRUE(programXdotool(arguments));
        programRunUntilIdle();
    };
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "30", "Other"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(programWaitFor([&] { return layer.getPropertyName(disc) != before; })) << "Return stores the name";
    const QString renamed = field->text();

    // Typing not ended yet is the field's own to undo; the project keeps its name.
    xdotool({"type", "Z"});
    ASSERT_TRUE(programWaitFor([&] { return field->text() == renamed + u'Z'; })) << field->text().toStdString();
    xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(programWaitFor([&] { return field->text() == renamed; })) << field->text().toStdString();
    EXPECT_NE(layer.getPropertyName(disc), before);

    // With no typing of its own left, Ctrl+Z is the project's Undo: the name typed before Return goes.
    xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(programWaitFor([&] { return layer.getPropertyName(disc) == before; }))
        << "the project's name: " << layer.getPropertyName(disc).toStdString();
    EXPECT_TRUE(programWaitFor([&] { return field->text() == before; })) << field->text().toStdString();
}

TEST_F(ProgramInspectorWindow, GoesWithTheLastProjectAndComesBackWithTheNextProjectWindow)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    ASSERT_NO_FATAL_FAILURE(closeWithFileMenu());
    // No empty inspector (nor any other window) is left on the screen.
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w->windowTitle() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) + u')';
    EXPECT_EQ(shown.join(u',').toStdString(), "");
    EXPECT_FALSE(inspector.isVisible());

    // The next project's window takes it back, as its own tool window.
    VEZIDocumentController::sharedDocumentController().newDocument();
    ASSERT_EQ(VEZIDocumentController::sharedDocumentController().documents().size(), 1);
    ASSERT_NO_FATAL_FAILURE(adopt(VEZIDocumentController::sharedDocumentController().documents().first()));
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); })) << "the inspector comes back";
    EXPECT_EQ(inspector.window()->parentWidget(), window);
    EXPECT_EQ(inspector.projectDocument(), document);
}

} // namespace

namespace {

// The spin boxes of the panes showing the object: where one is narrower than its number needs (a
// stepper beside a field of its own) only its arrows show, never a clipped sliver of its field.
QStringList clippedSpinBoxes(QWidget* inspector)
{
    QStringList clipped;
    for (QAbstractSpinBox* box : inspector->findChildren<QAbstractSpinBox*>()) {
        if (!box->isVisible() || box->width() >= box->sizeHint().width())
            continue;
        if (auto* field = box->findChild<QLineEdit*>(); field && field->isVisible())
            clipped << box->objectName();
    }
    return clipped;
}

} // namespace

TEST_F(ProgramInspectorWindow, NoPaneOfAMenuShowsAClippedField)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    DVDMenuInterface menus(*document->project());
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
    VEZIInspectorMainCategoryViewModule* main = inspector.mainView();
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == menu; })) << "the inspector shows the menu";
    VEZIInspectorTabView* tabs = main->tabView();
    ASSERT_GT(tabs->count(), 1);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->selectTabViewItemAtIndex(tab);
        EXPECT_TRUE(programAwait("the inspector fits the tab's panes", [&] { return fitted(inspector.window()); }));
        EXPECT_EQ(clippedSpinBoxes(inspector.window()).join(u',').toStdString(), "")
            << "tab " << tabs->tabText(tab).toStdString();
        if (tabs->tabText(tab) == QLatin1String("Advanced")) {
            const QString shot = programTestOutputFolder() + QStringLiteral("/inspector-menu-drop-shadow.png");
            EXPECT_TRUE(inspector.window()->grab().save(shot));
        }
    }
}

// A menu whose names are long (its own, its buttons', the other menus', tracks' and languages' that its
// pop-ups list, its background picture's file), dressed by a theme: on no tab is the inspector wider than the
// screen's room for windows, nor past its edge. A pop-up's width is its title's when it first showed; the
// header's Background pop-up is made to follow its title, as one that first showed with that long name does.
TEST_F(ProgramInspectorWindow, NoTabOfAMenuWithLongNamesIsWiderThanTheScreen)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDMenuInterface menus(project);
    const QString words = QStringLiteral("A Very Long Name Written Out Word By Word For The Whole Disc To Read ");
    const QString longName = words + words + words;
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    menus.setMenuName(menu, QStringLiteral("Main ") + longName);
    menus.setMenuName(disc.newMenu(~0u), QStringLiteral("Other ") + longName);
    for (int i = 0; i < 2; ++i)
        DVDTrackInterface(project).setTrackName(disc.newTrack(~0u, false), QStringLiteral("Track %1 ").arg(i + 1) + longName);
    const DVDOID language = disc.newLanguage(~0u);
    programRunUntilIdle();
    if (isValidOID(language))
        DVDLanguageInterface(project).setLanguageName(language, QStringLiteral("Language ") + longName);
    // Window > Themes, the first theme on the menu in its editor.
    auto* editor = dynamic_cast<VEZIMenuEditorModule*>(VEZIDocumentCommands(*document, workspace).editOID(menu));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(programAwait("the menu's editor shows it", [&] { return editor->canvasWidget()->isVisible() && editor->currentMenu() == menu; }));
    ASSERT_NO_FATAL_FAILURE(showThemes());
    ASSERT_TRUE(VEZIThemePaletteController::sharedThemePaletteController().applyThemeAtRow(0));
    ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(menu) > 0; })) << "the theme's buttons came";
    DVDButtonInterface buttons(project);
    for (uint32_t i = 0; i < menus.getNumMenuDVDButtons(menu); ++i)
        buttons.setButtonName(menus.getMenuDVDButtonID(menu, i), QStringLiteral("Button %1 ").arg(i + 1) + longName);
    // A background picture whose file name is as long as a name may be.
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString pictureFile = home.filePath(QStringLiteral("Background ") + QString(200, u'W') + QStringLiteral(".png"));
    ASSERT_TRUE(picture.save(pictureFile));
    const DVDOID background = importFile(pictureFile);
    ASSERT_TRUE(isValidOID(background));
    programRunUntilIdle();

    const auto showMenu = [&] {
        ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
        ASSERT_TRUE(programWaitFor([&] { return inspector.mainView()->oid() == menu; })) << "the inspector shows the menu";
        ASSERT_TRUE(programAwait("the inspector fits the menu's panes", [&] { return fitted(inspector.window()); }));
    };
    ASSERT_NO_FATAL_FAILURE(showMenu());
    QWidget* panel = inspector.window();
    DVDPopupButton* backgroundPopUp = nullptr;
    for (DVDPopupButton* p : panel->findChildren<DVDPopupButton*>(QStringLiteral("Background")))
        if (p->isVisible())
            backgroundPopUp = p;
    ASSERT_NE(backgroundPopUp, nullptr);
    ASSERT_TRUE(backgroundPopUp->chooseItemValue(background)) << "the menu's background is the picture";
    backgroundPopUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QRect room = panel->screen()->availableGeometry();
    ASSERT_GT(backgroundPopUp->sizeHint().width(), room.width()) << "the title asks for more than the screen";
    // The disc, then the menu again: the inspector fits its panes anew.
    ASSERT_NO_FATAL_FAILURE(clickInOutline(disc.getDiskID(), false));
    ASSERT_TRUE(programWaitFor([&] { return inspector.mainView()->oid() == disc.getDiskID(); }));
    ASSERT_NO_FATAL_FAILURE(showMenu());

    VEZIInspectorTabView* tabs = inspector.mainView()->tabView();
    ASSERT_GT(tabs->count(), 1);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->selectTabViewItemAtIndex(tab);
        EXPECT_TRUE(programAwait("the inspector fits the tab's panes", [&] { return fitted(panel); }));
        const QRect frame = panel->frameGeometry();
        EXPECT_TRUE(room.contains(frame))
            << "tab " << tabs->tabText(tab).toStdString() << ": the inspector at " << frame.x() << "," << frame.y() << " "
            << frame.width() << " x " << frame.height() << ", the screen's room " << room.x() << "," << room.y() << " "
            << room.width() << " x " << room.height();
    }
    panel->grab().save(programTestOutputFolder() + QStringLiteral("/inspector-menu-long-names.png"));
}
