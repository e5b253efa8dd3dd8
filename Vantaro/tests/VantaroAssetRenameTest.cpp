// Renaming an asset in the assets bin with the mouse, through the window system's own events
// (xdotool): the first click on the asset the import left selected renames nothing; a slow second
// click on the name renames it; a right click after that click opens the bin's menu and no rename,
// a second press on the name dragged away renames nothing, and neither does the click that gives the
// window the keyboard back (after which Delete deletes the asset). The bin's New Folder, chosen from
// its menu, makes a folder with the default folder name and opens its name for renaming.

#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

class ProgramAssetRename : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
        if (IsSkipped())
            return;
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 40));
        const QString file = home.filePath(QStringLiteral("Still.png"));
        ASSERT_TRUE(picture.save(file));
        bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
        ASSERT_NE(bin, nullptr);
        bin->importFiles({file}, 0);
        bin->runScheduledImport();
        programRunUntilIdle();
        ASSERT_EQ(bin->lastImportedObjects().size(), 1);
        view = bin->outlineView();
        ASSERT_TRUE(programWaitFor([&] { return view->isVisible(); }));
        const QModelIndex index = bin->indexForOID(bin->lastImportedObjects().first());
        ASSERT_TRUE(index.isValid());
        const QRect row = view->visualRect(index);
        name = view->viewport()->mapToGlobal(QPoint(row.left() + 40, row.center().y()));
        ASSERT_TRUE(view->selectionModel()->isRowSelected(index.row(), index.parent())) << "the import selects it";
        view->setFocus();
        // The user's first click on it: the rename waits for a second click.
        xdotool(firstClick());
        ASSERT_FALSE(renaming()) << "the first click on the asset the import selected renames nothing";
    }
    static void xdotool(const QStringList& arguments)
    {
        ASSERT_TRUE(programXdotool(arguments));
        programRunUntilIdle();
    }
    // A click on the name and the user's pause after it, long enough that the next click is no
    // double click.
    QStringList firstClick() const
    {
        return {"mousemove", QString::number(name.x()), QString::number(name.y()), "click", "1",
                "sleep", QString::number((QApplication::doubleClickInterval() + 100) / 1000.0)};
    }
    // A name field open over the row, once a slow click's wait for its rename is over.
    bool renaming() const
    {
        EXPECT_TRUE(programAwait("a slow click's rename starts or is let go", [&] { return !view->isSlowClickRenamePending(); }));
        return openNameField(view) != nullptr;
    }

    VEZIProjectBinModule* bin = nullptr;
    VEZIBinOutlineView* view = nullptr;
    QPoint name;
};

TEST_F(ProgramAssetRename, ASlowSecondClickOnTheSelectedNameRenames)
{
    xdotool({"click", "1"});
    EXPECT_TRUE(programWaitFor([&] { return renaming(); }, 3000));
    xdotool({"key", "Escape"});
}

TEST_F(ProgramAssetRename, ARightClickAfterTheSecondClickOpensTheMenuAndNoRename)
{
    xdotool({"click", "1"});
    xdotool({"click", "3"});
    EXPECT_TRUE(programAwait("the bin's menu pops up", [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    // The rename a second click would start comes after the slow-click time; the menu is there by then.
    EXPECT_FALSE(renaming());
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_NE(qobject_cast<QMenu*>(popup), nullptr) << "the bin's menu";
    if (popup)
        xdotool({"key", "Escape"});
    ASSERT_TRUE(programAwait("the bin's menu closes", [] { return !QApplication::activePopupWidget(); }));
    EXPECT_FALSE(renaming());
}

TEST_F(ProgramAssetRename, TheClickThatBringsTheKeyboardBackRenamesNothingAndDeleteThenDeletesTheAsset)
{
    // Another window takes the keyboard; the project window gets it back as a window manager gives it
    // for a click on it, before the press arrives.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Elsewhere"));
    other.resize(200, 100);
    other.move(window->geometry().topRight() - QPoint(260, -60));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(programWaitFor([&] { return view->hasFocus(); })) << "the bin has the keyboard again";
    xdotool(firstClick());
    EXPECT_FALSE(renaming()) << "the click after the keyboard came back is a first click";
    const int rows = view->model()->rowCount(view->rootIndex());
    xdotool({"key", "Delete"});
    EXPECT_TRUE(programWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == rows - 1; }, 5000))
        << "Delete removes the asset, not the letters of its name";
    other.close();
}

TEST_F(ProgramAssetRename, APressOnTheSelectedNameDraggedAwayRenamesNothing)
{
    // One gesture: the drag runs its own event loop until the button comes up, so the steps are
    // sent while the program's loop runs.
    QStringList gesture{"mousedown", "1", "sleep", "0.2"};
    for (int step = 1; step <= 6; ++step)
        gesture << "mousemove" << QString::number(name.x()) << QString::number(name.y() + step * 25) << "sleep" << "0.1";
    gesture << "mouseup" << "1";
    ASSERT_TRUE(programXdotool(gesture, ProgramXdotoolWait::Serving));
    programRunUntilIdle();
    EXPECT_FALSE(renaming());
}

TEST_F(ProgramAssetRename, NewFolderFromTheMenuTakesTheDefaultNameAndOpensItForRenaming)
{
    const QRect area = view->viewport()->rect();
    const QPoint below = view->viewport()->mapToGlobal(QPoint(area.center().x(), area.bottom() - 10));
    xdotool({"mousemove", QString::number(below.x()), QString::number(below.y()), "click", "3"});
    QMenu* menu = nullptr;
    ASSERT_TRUE(programAwait("the bin's menu pops up",
                             [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QAction* newFolder = nullptr;
    for (QAction* item : menu->actions())
        if (NorvActionName(item) == QLatin1String("newFolder:"))
            newFolder = item;
    ASSERT_NE(newFolder, nullptr);
    const QPoint on = menu->mapToGlobal(menu->actionGeometry(newFolder).center());
    xdotool({"mousemove", QString::number(on.x()), QString::number(on.y()), "click", "1"});
    ASSERT_TRUE(programAwait("the bin's menu closes", [] { return !QApplication::activePopupWidget(); }));

    QList<DVDOID> made = bin->selectedObjects();
    ASSERT_EQ(made.size(), 1) << "the new folder is selected";
    MethodsFromInterfaceLayer layer(*document->project());
    EXPECT_EQ(layer.getClassID(made.first()), eDVDAssetFolder_CLASSID);
    EXPECT_EQ(layer.getPropertyName(made.first()), QStringLiteral("Untitled Folder"));
    QLineEdit* field = openNameField(view);
    ASSERT_NE(field, nullptr) << "its name is open for renaming";
    EXPECT_EQ(field->text(), QStringLiteral("Untitled Folder"));
    xdotool({"key", "Escape"});
}

} // namespace
