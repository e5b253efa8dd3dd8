// File > Open Recent over the untitled project of a launch: the saved project opens once, in one
// window that takes the keyboard, and the untitled project's window goes; nothing else closes.

#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDProject.h"
#include "Runtime/NotificationCenter.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

namespace {

class ProgramOpenRecent : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }

    QMenu* fileMenu()
    {
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->text().remove(u'&') == QLatin1String("File"))
                return top->menu();
        return nullptr;
    }
    QMenu* recentMenu()
    {
        if (QMenu* file = fileMenu())
            for (QAction* item : file->actions())
                if (item->menu() && item->text() == QLatin1String("Open Recent"))
                    return item->menu();
        return nullptr;
    }
    static QStringList shownWindows()
    {
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QMainWindow*>(w))
                shown << w->windowTitle();
        return shown;
    }
};

TEST_F(ProgramOpenRecent, OpensTheSavedProjectOnceInPlaceOfTheUntitledOne)
{
    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
    const QString saved = home.filePath(QStringLiteral("Walk.qavproj"));
    panels->savePath = saved;
    ASSERT_TRUE(document->saveDocumentAs());
    ASSERT_TRUE(QFileInfo::exists(saved));
    controller.noteNewRecentDocument(saved);
    // The next launch's project: a new untitled one in place of the saved one.
    controller.newDocument();
    ASSERT_EQ(controller.documents().size(), 1);
    ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));
    ASSERT_TRUE(document->fileName().isEmpty());
    QPointer<QMainWindow> untitled = window;

    QMenu* recent = recentMenu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow(); // as the menu fills itself when it opens
    QAction* item = nullptr;
    for (QAction* a : recent->actions())
        if (a->data().toString() == saved)
            item = a;
    ASSERT_NE(item, nullptr) << "the saved project is in the menu";

    int closed = 0;
    Platform::ObserverGroup projects(&closed);
    projects.add(DVDProjectDidCloseNotification, nullptr, [&](const Platform::Notification&) { ++closed; });
    item->trigger();
    ASSERT_TRUE(programAwait("the saved project opens in place of the untitled one", [&] {
        VEZIProjectDocument* current = controller.currentDocument();
        return closed >= 1 && current && current->workspace() &&
               QFileInfo(current->fileName()).canonicalFilePath() == QFileInfo(saved).canonicalFilePath();
    }));
    // A second open of the same project would close a window in the turns after.
    ASSERT_TRUE(programAwait("the opened project's window shows", [&] {
        VEZIProjectDocument* current = controller.currentDocument();
        auto* opened = current ? dynamic_cast<VEZIProjectWorkspaceModule*>(current->workspace()) : nullptr;
        QWidget* shown = opened && opened->view() ? opened->view()->window() : nullptr;
        return shown && shown->isVisible() && programWaitForStillPicture(shown, {}, 1000);
    }));

    // Only the untitled project closed: a second open of the same project would have closed the
    // window the first had just shown.
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(controller.documents().size(), 1);
    ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));
    EXPECT_EQ(QFileInfo(document->fileName()).canonicalFilePath(), QFileInfo(saved).canonicalFilePath());
    EXPECT_NE(window, untitled.data());
    EXPECT_EQ(shownWindows(), QStringList{window->windowTitle()});
    EXPECT_TRUE(window->windowTitle().startsWith(QLatin1String("Walk"))) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->isActiveWindow());
}

} // namespace
