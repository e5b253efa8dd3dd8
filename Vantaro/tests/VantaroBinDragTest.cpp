// Dragging assets out of the assets bin with the mouse, through the window system's own events
// (xdotool): a press on an asset that is not selected selects it and the same gesture drags it, as in a
// file manager, also when what the new selection shows (the inspector, the viewer) keeps the program
// busy while the pointer moves on, so that the window system hands over the moves as one; the drag of
// the selected asset goes as before and renames nothing (Return renames after it); a click on an asset that is not selected
// selects it and renames nothing.

#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "Runtime/NotificationCenter.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>

#include <chrono>
#include <thread>

namespace {

class ProgramBinDrag : public ProgramWindowFixture {
protected:
    bool needsXdotool() const override { return true; }
    bool needsFfmpeg() const override { return false; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
        if (IsSkipped())
            return;
        bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
        ASSERT_NE(bin, nullptr);
        VEZIProject& project = *document->project();
        DVDAssetFolderInterface folders(project);
        folder = folders.newAssetFolder(folders.getMainAssetFolderID(), QStringLiteral("Shots"));
        ASSERT_TRUE(isValidOID(folder));
        QStringList files;
        for (const char* name : {"First.png", "Second.png"}) {
            QImage picture(320, 240, QImage::Format_RGB32);
            picture.fill(QColor(200, 120, 40));
            files << home.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(picture.save(files.back()));
        }
        bin->importFiles(files, 0);
        bin->runScheduledImport();
        programRunUntilIdle();
        ASSERT_EQ(bin->lastImportedObjects().size(), 2);
        first = bin->lastImportedObjects().at(0);
        second = bin->lastImportedObjects().at(1);
        view = bin->outlineView();
        ASSERT_TRUE(programWaitFor([&] { return view->isVisible() && bin->indexForOID(folder).isValid(); }));
        view->setFocus();
    }
    static void xdotool(const QStringList& arguments)
    {
        QProcess run;
        run.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(run.waitForFinished(10000));
        programRunUntilIdle();
    }
    // The user picks the first picture (the import selected both).
    void pickFirst()
    {
        xdotool(firstClickOn(first));
        ASSERT_EQ(bin->selectedObjects(), QList<DVDOID>{first});
    }
    // A click on the object's name and the user's pause after it, long enough that the next click is no
    // double click.
    QStringList firstClickOn(DVDOID oid) const
    {
        const QPoint at = nameOf(oid);
        return {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1",
                "sleep", QString::number((QApplication::doubleClickInterval() + 100) / 1000.0)};
    }
    // On the name of the object's row, in screen coordinates.
    QPoint nameOf(DVDOID oid) const
    {
        const QRect row = view->visualRect(bin->indexForOID(oid));
        return view->viewport()->mapToGlobal(QPoint(row.left() + 40, row.center().y()));
    }
    // One gesture from the name of `from` to the name of `to`: the drag runs its own event loop until the
    // button comes up, so the steps are sent while the program's loop runs.
    void pressAndDrag(DVDOID from, DVDOID to)
    {
        const QPoint start = nameOf(from), end = nameOf(to);
        xdotool({"mousemove", QString::number(start.x()), QString::number(start.y())});
        QStringList gesture{"mousedown", "1", "sleep", "0.05"};
        constexpr int steps = 6;
        for (int step = 1; step <= steps; ++step) {
            const QPoint at = start + (end - start) * step / steps;
            gesture << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.04";
        }
        gesture << "mouseup" << "1";
        QProcess run;
        run.start(QStringLiteral("xdotool"), gesture);
        ASSERT_TRUE(programWaitFor([&] { return run.state() == QProcess::NotRunning; }, 15000));
        programRunUntilIdle();
    }
    // What a new selection shows keeps the program from reading the pointer for a while, once (the
    // gestures above take less).
    void busyOnTheNextSelection()
    {
        busy = true;
        observers.add(NorvOutlineViewSelectionDidChangeNotification, view, [this](const Platform::Notification&) {
            if (std::exchange(busy, false))
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
    }
    DVDOID parentOf(DVDOID oid) const { return MethodsFromInterfaceLayer(*document->project()).getParentID(oid); }
    // A name field open over a row, once a slow click's wait for its rename is over.
    bool renaming() const
    {
        EXPECT_TRUE(programAwait("a slow click's rename starts or is let go", [&] { return !view->isSlowClickRenamePending(); }));
        return openNameField(view) != nullptr;
    }

    VEZIProjectBinModule* bin = nullptr;
    VEZIBinOutlineView* view = nullptr;
    DVDOID folder = 0, first = 0, second = 0;
    bool busy = false;
    Platform::ObserverGroup observers{this};
};

TEST_F(ProgramBinDrag, APressOnAnAssetThatIsNotSelectedSelectsItAndDragsIt)
{
    ASSERT_NO_FATAL_FAILURE(pickFirst());
    ASSERT_NO_FATAL_FAILURE(pressAndDrag(second, folder));
    EXPECT_TRUE(programWaitFor([&] { return parentOf(second) == folder; }, 5000))
        << "the first gesture on the asset moves it into the folder";
    EXPECT_NE(parentOf(first), folder) << "the asset selected before stays where it was";
    EXPECT_FALSE(renaming());
}

TEST_F(ProgramBinDrag, APressOnAnAssetThatIsNotSelectedDragsItWhileTheSelectionKeepsTheProgramBusy)
{
    ASSERT_NO_FATAL_FAILURE(pickFirst());
    busyOnTheNextSelection();
    ASSERT_NO_FATAL_FAILURE(pressAndDrag(second, folder));
    ASSERT_FALSE(busy) << "the press selected the asset";
    EXPECT_TRUE(programWaitFor([&] { return parentOf(second) == folder; }, 5000))
        << "the moves the window system handed over as one start the drag";
    EXPECT_NE(parentOf(first), folder);
}

TEST_F(ProgramBinDrag, TheSelectedAssetDragsAndRenamesNothing)
{
    ASSERT_NO_FATAL_FAILURE(pickFirst());
    ASSERT_NO_FATAL_FAILURE(pressAndDrag(first, folder));
    EXPECT_TRUE(programWaitFor([&] { return parentOf(first) == folder; }, 5000));
    EXPECT_NE(parentOf(second), folder);
    EXPECT_FALSE(renaming());
    // The drag took the release: Return renames the asset at once.
    view->expandAll();
    bin->selectOIDs({first});
    programRunUntilIdle();
    ASSERT_EQ(bin->selectedObjects(), QList<DVDOID>{first});
    xdotool({"key", "Return"});
    EXPECT_TRUE(programWaitFor([&] { return renaming(); }, 3000)) << "Return after the drag renames";
    xdotool({"key", "Escape"});
}

TEST_F(ProgramBinDrag, AClickOnAnAssetThatIsNotSelectedSelectsItAndRenamesNothing)
{
    // The import selected both pictures, the second being the current row: a click on the first is the
    // user's first click on it.
    ASSERT_NO_FATAL_FAILURE(pickFirst());
    EXPECT_FALSE(renaming()) << "a first click on an asset the import selected";
    if (renaming())
        xdotool({"key", "Escape"});
    xdotool(firstClickOn(second));
    EXPECT_EQ(bin->selectedObjects(), QList<DVDOID>{second});
    EXPECT_FALSE(renaming()) << "a first click selects";
}

} // namespace
