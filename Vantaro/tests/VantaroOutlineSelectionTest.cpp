// The project outline's selection with the window system's own clicks and keys (xdotool): several
// tracks chosen with a click, a Shift click and a Ctrl click reach the project and the inspector as
// chosen; Delete then takes them away, and the selection goes to the row that was left above the
// deleted ones (the row below them is a folder, which cannot be selected), which the project and the
// inspector follow. A track deleted elsewhere leaves the other selected track selected.
#include "ProgramWindowFixture.h"


#include "Application/VEZIAppDelegate.h"

#include "DataObjects/DataCommand/DVDDataCommand.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QMainWindow>
#include <QSet>
#include <QTest>

namespace {

class ProgramOutlineSelection : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
        if (IsSkipped())
            return;
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        ASSERT_NE(outline, nullptr);
        hierarchy = outline->hierarchyModule();
        ASSERT_NE(hierarchy, nullptr);
        view = hierarchy->outlineView();
        DVDTrackInterface t(*document->project());
        while (t.getNumDiskTracks() < 4)
            t.newTrack(~0u, false);
        for (uint32_t i = 0; i < t.getNumDiskTracks(); ++i)
            tracks << t.getDiskTrackID(i);
        programRunUntilIdle();
        ASSERT_TRUE(programWaitFor([&] { return view->isVisible() && row(tracks.last()).isValid(); }))
            << "the outline shows the tracks";
        view->expandAll();
        programRunUntilIdle();
    }
    QModelIndex row(DVDOID oid) const { return hierarchy->outlineModel()->indexForOID(oid); }
    // A click on the object's row with the modifier keys held ("shift", "ctrl"; none when empty).
    void click(DVDOID oid, const QString& modifier = {})
    {
        const QModelIndex index = row(oid);
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        programRunUntilIdle();
        const QPoint at = view->viewport()->mapToGlobal(view->visualRect(index).center());
        QStringList gesture{"mousemove", QString::number(at.x()), QString::number(at.y())};
        if (!modifier.isEmpty())
            gesture << "keydown" << modifier;
        gesture << "click" << "1";
        if (!modifier.isEmpty())
            gesture << "keyup" << modifier;
        // Far enough apart that no two clicks make a double click.
        gesture << "sleep" << QString::number((QApplication::doubleClickInterval() + 100) / 1000.0);
        ASSERT_TRUE(programXdotool(gesture));
        programRunUntilIdle();
    }
    QSet<DVDOID> projectSelection() const
    {
        const QList<DVDOID> items = document->selectedItems();
        return QSet<DVDOID>(items.begin(), items.end());
    }
    QSet<DVDOID> outlineSelection() const
    {
        const QList<DVDOID> items = hierarchy->selectedObjects();
        return QSet<DVDOID>(items.begin(), items.end());
    }
    static DVDOID inspected(VEZIInspectorMainCategoryViewModule* inspector) { return inspector ? inspector->oid() : 0; }

    VEZIProjectHierarchyModule* hierarchy = nullptr;
    NorvExtendedOutlineView* view = nullptr;
    QList<DVDOID> tracks;
};

TEST_F(ProgramOutlineSelection, SeveralClickedTracksReachTheProjectAndDeleteSelectsTheRowLeftAbove)
{
    VEZIInspectorMainCategoryViewModule* inspector = showInspector();
    ASSERT_NE(inspector, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    ASSERT_NO_FATAL_FAILURE(click(tracks[1]));
    ASSERT_NO_FATAL_FAILURE(click(tracks[3], QStringLiteral("shift")));
    ASSERT_NO_FATAL_FAILURE(click(tracks[2], QStringLiteral("ctrl")));
    const QSet<DVDOID> chosen{tracks[1], tracks[3]};
    ASSERT_EQ(outlineSelection(), chosen);
    EXPECT_TRUE(programWaitFor([&] { return projectSelection() == chosen; })) << "the project holds the clicked tracks";
    ASSERT_TRUE(programWaitFor([&] { return view->hasFocus(); })) << "the click gave the outline the keyboard";

    ASSERT_TRUE(programXdotool({"key", "Delete"}));
    programRunUntilIdle();
    ASSERT_TRUE(programWaitFor([&] { return !document->project()->getObjectByID(tracks[3]); })) << "Delete deletes them";
    EXPECT_EQ(document->project()->getObjectByID(tracks[1]), nullptr);
    EXPECT_EQ(hierarchy->selectedObjects(), QList<DVDOID>{tracks[2]})
        << "the row below the last deleted one is the slideshows folder: the track left above is selected";
    EXPECT_TRUE(programWaitFor([&] { return projectSelection() == QSet<DVDOID>{tracks[2]}; }))
        << "the project follows the outline";
    EXPECT_EQ(document->lastSelectedItem(), tracks[2]);
    EXPECT_TRUE(programWaitFor([&] { return inspected(inspector) == tracks[2]; })) << "the inspector shows it";

    // Two tracks selected, one of them deleted elsewhere (as another editor does): the other stays
    // selected, and the project holds it alone.
    ASSERT_NO_FATAL_FAILURE(click(tracks[0]));
    ASSERT_NO_FATAL_FAILURE(click(tracks[2], QStringLiteral("ctrl")));
    ASSERT_EQ(outlineSelection(), (QSet<DVDOID>{tracks[0], tracks[2]}));
    DVDDeleteDataCommand::createDeleteCommand(document->sharedProject(), tracks[2])->execute();
    programRunUntilIdle();
    EXPECT_EQ(hierarchy->selectedObjects(), QList<DVDOID>{tracks[0]});
    EXPECT_TRUE(programWaitFor([&] { return projectSelection() == QSet<DVDOID>{tracks[0]}; }));
    EXPECT_TRUE(programWaitFor([&] { return inspected(inspector) == tracks[0]; }));
}

} // namespace
