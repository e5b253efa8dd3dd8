// The project outline's selection with the window system's own clicks and keys (xdotool): several
// tracks chosen with a click, a Shift click and a Ctrl click reach the project and the inspector as
// chosen; Delete then takes them away, and the selection goes to the row that was left above the
// deleted ones (the row below them is a folder, which cannot be selected), which the project and the
// inspector follow. A track deleted elsewhere leaves the other selected track selected. A menu
// dragged with the mouse from the project outline onto a closed title set shows there, the set opened;
// one dragged within the title sets onto it stays the selected row, shown in the set it went to.
#include "ProgramWindowFixture.h"


#include "Application/VEZIAppDelegate.h"

#include "DataObjects/DataCommand/DVDDataCommand.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "OutlineView/QAVOutlineModule.h"
#include "OutlineView/QAVVideoTitleSetModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QMimeData>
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
        sets = outline->vtsModule();
        ASSERT_NE(sets, nullptr);
        outline->setLeftViewRatio(0.5f);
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

    // A press on the object's row of one outline, the mouse moved in steps to the middle of the target's
    // row in another (or the same) and let go there, in one gesture: the drag runs its own event loop
    // until the button comes up.
    void pressAndDrag(QAVProjectOutlineEditor* source, DVDOID from, QAVProjectOutlineEditor* target, DVDOID to)
    {
        const auto at = [](QAVProjectOutlineEditor* editor, DVDOID oid) {
            NorvExtendedOutlineView* v = editor->outlineView();
            return v->viewport()->mapToGlobal(v->visualRect(editor->outlineModel()->indexForOID(oid)).center());
        };
        ASSERT_TRUE(programXdotoolDrag(at(source, from), {at(target, to)}, 6, 0.04));
        programRunUntilIdle();
    }

    VEZIProjectHierarchyModule* hierarchy = nullptr;
    QAVVideoTitleSetModule* sets = nullptr;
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

TEST_F(ProgramOutlineSelection, AMenuDraggedOntoAClosedTitleSetStaysSelectedThereAndTheSetOpens)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    while (menus.getNumDiskMenus() < 2)
        menus.newMenu(~0u);
    const QList<DVDOID> m{menus.getDiskMenuID(0), menus.getDiskMenuID(1)};
    const DVDOID from = sets->addVideoTitleSet(), to = sets->addVideoTitleSet();
    programRunUntilIdle();
    ASSERT_TRUE(isValidOID(from) && isValidOID(to));
    QAVOutlineTreeModel* rows = sets->outlineModel();
    // Both menus put into the first new set, as a drop from the project outline puts them.
    for (DVDOID menu : m) {
        const std::unique_ptr<QMimeData> drag(hierarchy->outlineModel()->mimeData({row(menu)}));
        ASSERT_NE(drag, nullptr);
        ASSERT_TRUE(sets->acceptDrop(*drag, rows->nodeForIndex(rows->indexForOID(from)), -1));
        programRunUntilIdle();
    }
    DVDVideoTitleSetInterface vts(project);
    ASSERT_TRUE(vts.isItemMemberOfVideoTitleSet(m[1], from));
    NorvExtendedOutlineView* setsView = sets->outlineView();
    ASSERT_TRUE(programWaitFor([&] { return setsView->isVisible() && rows->indexForOID(m[1]).isValid(); }));
    setsView->collapseAll();
    for (QModelIndex p = rows->indexForOID(m[1]).parent(); p.isValid(); p = p.parent())
        setsView->expand(p);
    programRunUntilIdle();
    ASSERT_FALSE(setsView->isExpanded(rows->indexForOID(to)));
    setsView->scrollTo(rows->indexForOID(to));
    programRunUntilIdle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // The first menu dragged from the project outline onto the closed set: the set opens to show it.
    view->scrollTo(row(m[0]));
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(pressAndDrag(hierarchy, m[0], sets, to));
    ASSERT_TRUE(programWaitFor([&] { return vts.isItemMemberOfVideoTitleSet(m[0], to); })) << "the drop moved the menu";
    programRunUntilIdle();
    ASSERT_TRUE(rows->indexForOID(m[0]).isValid());
    for (QModelIndex p = rows->indexForOID(m[0]).parent(); p.isValid(); p = p.parent())
        EXPECT_TRUE(setsView->isExpanded(p)) << "the set it went to opens";

    // The second dragged within the title sets onto the set, closed again.
    setsView->collapse(rows->indexForOID(to));
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(pressAndDrag(sets, m[1], sets, to));
    ASSERT_TRUE(programWaitFor([&] { return vts.isItemMemberOfVideoTitleSet(m[1], to); })) << "the drop moved the menu";
    programRunUntilIdle();
    EXPECT_EQ(sets->selectedObjects(), QList<DVDOID>{m[1]}) << "the moved row stays selected";
    const QModelIndex moved = rows->indexForOID(m[1]);
    ASSERT_TRUE(moved.isValid());
    EXPECT_TRUE(setsView->isExpanded(rows->indexForOID(to))) << "the set it went to opens";
    for (QModelIndex p = moved.parent(); p.isValid(); p = p.parent())
        EXPECT_TRUE(setsView->isExpanded(p));
}

} // namespace
