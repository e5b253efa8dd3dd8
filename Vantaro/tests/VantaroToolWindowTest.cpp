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
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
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
        EXPECT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
        programRunLoop(300);
        return inspector;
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
    programRunLoop(300);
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
        programRunLoop(150);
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
        programRunLoop(200);
        EXPECT_EQ(clippedSpinBoxes(inspector.window()).join(u',').toStdString(), "")
            << "tab " << tabs->tabText(tab).toStdString();
        if (tabs->tabText(tab) == QLatin1String("Advanced")) {
            const QString shot = programTestOutputFolder() + QStringLiteral("/inspector-menu-drop-shadow.png");
            EXPECT_TRUE(inspector.window()->grab().save(shot));
        }
    }
}
