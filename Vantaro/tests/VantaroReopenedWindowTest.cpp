// A project saved, closed and opened again shows in its new window what its first window showed: the
// workspace's tab views with their tabs (the editors' tab bar at its height, the same tab selected), and
// the inspector on the screen above its project window, as Window > Inspector's tick says, with or
// without a window manager.

#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "Tabs/QAVTabView.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>

#include <map>

namespace {

class ProgramReopenedWindow : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }

    // Each tab view of the window as its tabs' labels, the selected one marked with "*"; a bar laid out
    // lower than its tabs (so that none shows) reads "(no tabs shown)".
    QStringList tabViews() const
    {
        QStringList views;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            auto* view = dynamic_cast<QAVTabView*>(w);
            if (!view || !view->isVisible())
                continue;
            QTabBar* bar = view->tabBar();
            QStringList tabs;
            for (int i = 0; i < bar->count(); ++i)
                tabs << bar->tabText(i) + (i == view->selectedIndex() ? QStringLiteral("*") : QString());
            if (bar->count() && (!bar->isVisible() || bar->height() < bar->sizeHint().height()))
                tabs << QStringLiteral("(no tabs shown)");
            views << tabs.join(u',');
        }
        views.sort();
        return views;
    }
    QAction* inspectorItem() const
    {
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->text().remove(u'&') == QLatin1String("Window")) {
                emit top->menu()->aboutToShow(); // the items are brought up to date as the menu opens
                for (QAction* item : top->menu()->actions())
                    if (item->property("action").toString() == QLatin1String("toggleInspectorPanel:"))
                        return item;
            }
        return nullptr;
    }
    // The X server's top-level windows from the top down (frames under a window manager).
    static QList<qulonglong> stacking()
    {
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"), {"-root", "-children"});
        xwininfo.waitForFinished(10000);
        QList<qulonglong> ids;
        const QRegularExpression line(QStringLiteral("^\\s+(0x[0-9a-f]+) "));
        for (const QString& l : QString::fromLatin1(xwininfo.readAllStandardOutput()).split(u'\n'))
            if (const QRegularExpressionMatch m = line.match(l); m.hasMatch())
                ids << m.captured(1).toULongLong(nullptr, 16);
        return ids;
    }
    // The window's top-level window on the server: itself, or the frame a window manager put it in.
    static qulonglong topLevelOf(qulonglong id)
    {
        const QList<qulonglong> top = stacking();
        for (int depth = 0; depth < 8 && !top.contains(id); ++depth) {
            QProcess xwininfo;
            xwininfo.start(QStringLiteral("xwininfo"), {"-id", QString::number(id), "-children"});
            xwininfo.waitForFinished(10000);
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)"))
                                                  .match(QString::fromLatin1(xwininfo.readAllStandardOutput()));
            if (!m.hasMatch())
                return 0;
            id = m.captured(1).toULongLong(nullptr, 16);
        }
        return id;
    }
    // Whether the inspector lies above the project window on the screen.
    bool inspectorAboveWindow() const
    {
        QWidget* inspector = VEZIInspectorControllerModule::sharedInstance().window();
        const QList<qulonglong> order = stacking();
        const qsizetype panel = order.indexOf(topLevelOf(inspector->winId()));
        const qsizetype project = order.indexOf(topLevelOf(window->winId()));
        return panel >= 0 && project >= 0 && panel < project;
    }
};

TEST_F(ProgramReopenedWindow, ShowsTheTabsAndTheInspectorItsFirstWindowShowed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "xwininfo is not installed";
    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
    EXPECT_FALSE(tabViews().join(u' ').contains(QLatin1String("(no tabs shown)"))) << tabViews().join(u' ').toStdString();
    // The menu editor joins the editors' tabs, the inspector shows.
    DVDMenuInterface menus(*document->project());
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menus.getDiskMenuID(0)));
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    QAction* item = inspectorItem();
    ASSERT_NE(item, nullptr);
    if (!inspector.isVisible())
        item->trigger();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible() && inspectorAboveWindow(); }));
    EXPECT_TRUE(programWaitFor([&] { return tabViews().join(u' ').contains(QLatin1String("Menu*")); }))
        << tabViews().join(u' ').toStdString();
    const QStringList first = tabViews();

    const QString saved = home.filePath(QStringLiteral("Reopened.qavproj"));
    panels->savePath = saved;
    ASSERT_TRUE(document->saveDocumentAs());
    controller.noteNewRecentDocument(saved);
    // Closed; the next launch's untitled project; File > Open Recent.
    ASSERT_NO_FATAL_FAILURE(closeWithFileMenu());
    controller.newDocument();
    ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));
    ASSERT_TRUE(controller._openRecentDocument(saved));
    ASSERT_TRUE(programWaitFor([&] { return controller.documents().size() == 1; })) << controller.documents().size();
    ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));

    EXPECT_EQ(tabViews().join(u' ').toStdString(), first.join(u' ').toStdString());
    item = inspectorItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(programWaitFor([&] { return inspector.isVisible() && inspectorAboveWindow(); }))
        << "the inspector lies under its project window";
    EXPECT_EQ(item->isChecked(), inspector.isVisible() && inspectorAboveWindow()) << "Window > Inspector's tick";
}

} // namespace
