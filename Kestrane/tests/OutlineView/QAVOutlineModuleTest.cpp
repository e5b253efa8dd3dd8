// The outline tab as the author uses it: the project outline and the title-set outline side by
// side, renaming, deleting, reordering by dragging, assigning to title sets, and the tab's saved
// state. Drags go through the outlines' own MIME data, and through the view's drop events where
// the place of the drop matters.
#include <QTemporaryDir>

#include "../DragTestSupport.h"
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DataCommand/DVDDataCommand.h"
#include "Glaze/Glaze.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DiscStructure/DSLDisk.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "OutlineView/QAVOutlineModule.h"
#include "OutlineView/QAVVideoTitleSetModule.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"
#include "Utilities/QAVAdditionsTarnelobject.h"
#include "Utilities/VEZISelectionCollector.h"
#include "VEZIProjectHierarchyModule.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace {

class OutlineTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        project = document->project();
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        outline = new QAVOutlineModule;
        outline->setProjectDocument(document);
        layout->addWidget(outline->view());
        host->resize(900, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        outline->setLeftViewRatio(0.5f);
        drain();
    }
    void TearDown() override
    {
        outline->setProjectDocument(nullptr);
        delete outline;
        host.reset();
        WorkspaceFixture::TearDown();
    }
    // Ends turns until no work is left (work done at the end of a turn may leave some for the next,
    // as dropped files do: they become tracks, then move into their title set, then show).
    static void drain()
    {
        auto& queue = Platform::EndOfTurnQueue::instance();
        for (int turn = 0; turn < 8 && queue.pendingCount() > 0; ++turn)
            queue.drain();
    }
    VEZIProjectHierarchyModule* hier() const { return outline->hierarchyModule(); }
    QAVVideoTitleSetModule* sets() const { return outline->vtsModule(); }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }
    static QModelIndex indexOf(QAVProjectOutlineEditor* m, DVDOID oid) { return m->outlineModel()->indexForOID(oid); }
    static QAVOutlineNode* nodeOf(QAVProjectOutlineEditor* m, DVDOID oid)
    {
        return m->outlineModel()->nodeForIndex(indexOf(m, oid));
    }
    static std::unique_ptr<QMimeData> dragOf(QAVProjectOutlineEditor* m, const QList<DVDOID>& oids)
    {
        QModelIndexList indexes;
        for (DVDOID oid : oids)
            indexes << indexOf(m, oid);
        return std::unique_ptr<QMimeData>(m->outlineModel()->mimeData(indexes));
    }
    // The disc's tracks, made up to n.
    QList<DVDOID> tracks(uint32_t n)
    {
        DVDTrackInterface t(*project);
        while (t.getNumDiskTracks() < n)
            t.newTrack(~0u, false);
        QList<DVDOID> ids;
        for (uint32_t i = 0; i < t.getNumDiskTracks(); ++i)
            ids << t.getDiskTrackID(i);
        drain();
        return ids;
    }
    // The outline's rows are those the editor makes afresh from the disc, each where the view finds it.
    static void expectFreshRows(QAVProjectOutlineEditor* m)
    {
        QAVOutlineTreeModel* model = m->outlineModel();
        QAVOutlineNode fresh;
        m->buildTree(fresh);
        const std::function<void(const QAVOutlineNode&, const QAVOutlineNode&)> same = [&](const QAVOutlineNode& shown,
                                                                                           const QAVOutlineNode& built) {
            ASSERT_EQ(shown.children.size(), built.children.size()) << shown.oid;
            for (size_t i = 0; i < shown.children.size(); ++i) {
                const QAVOutlineNode& a = *shown.children[i];
                const QAVOutlineNode& b = *built.children[i];
                EXPECT_EQ(a.oid, b.oid);
                EXPECT_EQ(a.classID, b.classID);
                EXPECT_EQ(a.label, b.label);
                EXPECT_EQ(a.parent, &shown);
                EXPECT_EQ(a.indexInParent(), int(i));
                EXPECT_EQ(model->index(int(i), 0, model->indexForNode(&shown)).internalPointer(), &a);
                same(a, b);
            }
        };
        same(*model->root(), fresh);
    }
    QList<DVDOID> menus(uint32_t n)
    {
        DVDMenuInterface m(*project);
        while (m.getNumDiskMenus() < n)
            m.newMenu(~0u);
        QList<DVDOID> ids;
        for (uint32_t i = 0; i < m.getNumDiskMenus(); ++i)
            ids << m.getDiskMenuID(i);
        drain();
        return ids;
    }
    // A 4:3 and a 16:9 menu, each in an automatic set of its own.
    QList<DVDOID> narrowAndWideMenus()
    {
        const QList<DVDOID> m = menus(2);
        DVDMenuInterface mi(*project);
        EXPECT_TRUE(mi.setMenuAspectRatio(m[0], 0));
        EXPECT_TRUE(mi.setMenuAspectRatio(m[1], 1));
        drain();
        DVDVideoTitleSetInterface vts(*project);
        EXPECT_TRUE(isValidOID(vts.videoTitleSetForItem(m[0])));
        EXPECT_NE(vts.videoTitleSetForItem(m[0]), vts.videoTitleSetForItem(m[1])) << "they do not share a set";
        return m;
    }
    QList<DVDOID> titleSets() const
    {
        DVDVideoTitleSetInterface v(*project);
        QList<DVDOID> ids;
        for (uint32_t i = 0; i < v.numVideoTitleSets(); ++i)
            ids << v.videoTitleSetAtIndex(i);
        return ids;
    }
    // A drag that enters, moves over and drops on the row's upper edge (above), its middle (on) or
    // its lower edge (below) of a view, as the mouse would.
    static void dropOnView(NorvExtendedOutlineView* view, const QMimeData& data, const QModelIndex& row, int where)
    {
        const QRect r = view->visualRect(row);
        const QPoint at = where < 0 ? QPoint(r.center().x(), r.top() + 1)
                                    : where == 0 ? r.center() : QPoint(r.center().x(), r.bottom() - 1);
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
        drain();
    }
    QString name(DVDOID oid) const { return MethodsFromInterfaceLayer(*project).getPropertyName(oid); }
    // A drag with the mouse from one view to another (or the same): the rows are selected with
    // clicks (the first plain, the others with Ctrl), the mouse is pressed on the first and moved
    // until the view starts its drag, then moved to the lower edge of the target row (or its
    // middle, where == 0) and released there. The platform's drag loop takes the moves and the
    // release queued for it before it starts; an Escape queued behind them ends a drag that nothing
    // took.
    static void mouseDrag(NorvExtendedOutlineView* source, const QModelIndexList& rows,
                                    NorvExtendedOutlineView* target, const QModelIndex& onto, int where)
    {
        QWidget* viewport = source->viewport();
        const auto centre = [&](const QModelIndex& row) { return source->visualRect(row).center(); };
        for (qsizetype i = 0; i < rows.size(); ++i)
            QTest::mouseClick(viewport, Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier, centre(rows[i]));
        const QRect r = target->visualRect(onto);
        const QPoint at = target->viewport()->mapToGlobal(where == 0 ? r.center() : QPoint(r.center().x(), r.bottom() - 1));
        QObject queue; // receives the queued events; the drag loop's filter takes them on the way
        for (const QPoint& step : {at + QPoint(0, 1), at})
            QCoreApplication::postEvent(&queue, new QMouseEvent(QEvent::MouseMove, QPointF(), QPointF(step), Qt::NoButton,
                                                                Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&queue, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(), QPointF(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(&queue, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        const QPoint from = centre(rows.first());
        const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int step = QApplication::startDragDistance() + 1;
        // The first move makes the view ready to drag, the second starts the drag (and returns
        // when the drag loop is over).
        send(QEvent::MouseMove, from + QPoint(0, step), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(0, 2 * step), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::removePostedEvents(&queue);
        drain();
    }

    VEZIProject* project = nullptr;
    std::unique_ptr<QWidget> host;
    QAVOutlineModule* outline = nullptr;
};

// The project outline: the disc, then the five folders, with each track's stories under it.
TEST_F(OutlineTest, ProjectOutlineShowsTheDiscAndItsFolders)
{
    const QList<DVDOID> t = tracks(2);
    QAVOutlineTreeModel* model = hier()->outlineModel();
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(model->nodeForIndex(model->index(0, 0))->classID, eDVDDisk_CLASSID);
    QStringList folders;
    for (int i = 1; i < 6; ++i)
        folders << model->data(model->index(i, 0), Qt::DisplayRole).toString();
    EXPECT_EQ(folders, (QStringList{"Menus", "Tracks", "Slideshows", "Scripts", "Languages"}));
    const QModelIndex trackFolder = model->index(2, 0);
    ASSERT_EQ(model->rowCount(trackFolder), t.size());
    EXPECT_EQ(model->nodeForIndex(model->index(1, 0, trackFolder))->oid, t[1]);

    // A story added to a track shows under it.
    const DVDOID story = MethodsFromInterfaceLayer(*project).sendAddChild(DVDTrackInterface(*project).getStoryFolderID(t[0]));
    ASSERT_TRUE(isValidOID(story));
    drain();
    EXPECT_TRUE(indexOf(hier(), story).isValid());
    EXPECT_EQ(nodeOf(hier(), story)->parent->oid, t[0]);
}

// "Expand All Tracks" of the rows' menu, offered on the track folder's row alone (a folder's row
// cannot be selected), opens the folder and every track in it, so that each track's stories show.
TEST_F(OutlineTest, ExpandAllTracksOnTheTrackFolderShowsEveryTracksStories)
{
    const QList<DVDOID> t = tracks(2);
    MethodsFromInterfaceLayer ui(*project);
    QList<DVDOID> stories;
    for (DVDOID track : t)
        stories << ui.sendAddChild(DVDTrackInterface(*project).getStoryFolderID(track));
    drain();
    NorvExtendedOutlineView* view = hier()->outlineView();
    const DVDOID folder = hier()->folderOID(eDVDTrackFolder_CLASSID);
    view->collapseAll();
    drain();

    QMenu* shown = nullptr;
    const auto openMenuAt = [&](DVDOID oid) -> QAction* {
        const QPoint at = view->visualRect(indexOf(hier(), oid)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        shown = view->menuForEvent(&click);
        if (!shown)
            return nullptr;
        shown->popup(view->viewport()->mapToGlobal(at));
        for (QAction* item : shown->actions())
            if (NorvActionName(item) == QStringLiteral("expandTrackFolderAndTracks:"))
                return item;
        return nullptr;
    };
    QAction* expand = openMenuAt(folder);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->text(), QStringLiteral("Expand All Tracks"));
    EXPECT_TRUE(expand->isEnabled());
    expand->trigger();
    shown->hide();
    drain();
    EXPECT_TRUE(view->isExpanded(indexOf(hier(), folder)));
    for (qsizetype i = 0; i < t.size(); ++i) {
        EXPECT_TRUE(view->isExpanded(indexOf(hier(), t[i])));
        EXPECT_TRUE(view->visualRect(indexOf(hier(), stories[i])).isValid()) << "the story has a row in sight";
    }

    // On a track the item is there, greyed.
    view->scrollTo(indexOf(hier(), t[0]));
    expand = openMenuAt(t[0]);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(hier()->selectedObjects(), QList<DVDOID>{t[0]});
    EXPECT_FALSE(expand->isEnabled());
    shown->hide();
}

// What the author adds from the outline is selected there at the end of the turn, and the project
// (the inspector with it) hears of it while the outline has the keyboard; while a drop holds the
// selection, additions leave it alone.
TEST_F(OutlineTest, AStoryAddedFromTheOutlineIsSelectedAndTheProjectHearsOfIt)
{
    const DVDOID track = tracks(1)[0];
    NorvExtendedOutlineView* view = hier()->outlineView();
    view->scrollTo(indexOf(hier(), track));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(indexOf(hier(), track)).center());
    view->setFocus();
    drain();
    ASSERT_EQ(host->focusWidget(), view);
    ASSERT_EQ(hier()->selectedObjects(), QList<DVDOID>{track});
    ASSERT_EQ(outline->activeOutlineEditor(), hier());
    ASSERT_EQ(document->lastSelectedItem(), track);

    const DVDOID stories = DVDTrackInterface(*project).getStoryFolderID(track);
    MethodsFromInterfaceLayer ui(*project);
    ASSERT_TRUE(hier()->performAction(QStringLiteral("addStory:")));
    drain();
    ASSERT_EQ(ui.getNumChildren(stories), 1u);
    const DVDOID story = ui.getNthChildID(stories, 0);
    EXPECT_EQ(hier()->selectedObjects(), QList<DVDOID>{story});
    EXPECT_EQ(document->lastSelectedItem(), story);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(indexOf(hier(), story)).center()));

    // A story added while the keyboard is in another view of the window shows and is not selected:
    // the outline's selection and the program's stay where the author works.
    QLineEdit elsewhere(host.get());
    elsewhere.show();
    elsewhere.setFocus();
    const DVDOID third = ui.sendAddChild(stories);
    drain();
    ASSERT_TRUE(indexOf(hier(), third).isValid());
    EXPECT_EQ(hier()->selectedObjects(), QList<DVDOID>{story});
    EXPECT_EQ(document->lastSelectedItem(), story);
    view->setFocus();
    drain();

    // A drop that holds the selection: the new story shows, the selection stays.
    VEZIPreventSelectionChangeNotifier hold;
    hold.sendPreventSelectionChanges(true);
    const DVDOID second = ui.sendAddChild(stories);
    hold.sendPreventSelectionChanges(false);
    drain();
    ASSERT_TRUE(indexOf(hier(), second).isValid());
    EXPECT_EQ(hier()->selectedObjects(), QList<DVDOID>{story});
    EXPECT_EQ(document->lastSelectedItem(), story);
}

// Two tracks dragged behind the third keep their order; a track and a menu together are refused.
// Undo puts the tracks back in one step.
TEST_F(OutlineTest, TracksReorderWithinTheirFolderAndMixedDragsAreRefused)
{
    const QList<DVDOID> t = tracks(3);
    const DVDOID menu = menus(1)[0];
    QAVOutlineTreeModel* model = hier()->outlineModel();
    const QModelIndex folder = indexOf(hier(), hier()->folderOID(eDVDTrackFolder_CLASSID));
    const int n = int(t.size());

    const auto drag = dragOf(hier(), {t[0], t[1]});
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(model->canDropMimeData(drag.get(), Qt::MoveAction, n, 0, folder));
    model->dropMimeData(drag.get(), Qt::MoveAction, n, 0, folder);
    drain();
    DVDTrackInterface ti(*project);
    EXPECT_EQ(ti.getDiskTrackID(uint32_t(n - 2)), t[0]);
    EXPECT_EQ(ti.getDiskTrackID(uint32_t(n - 1)), t[1]);
    EXPECT_EQ(ti.getDiskTrackID(uint32_t(n - 3)), t[2]);

    undo().undo();
    drain();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(ti.getDiskTrackID(uint32_t(i)), t[i]);

    const auto mixed = dragOf(hier(), {t[0], menu});
    const QModelIndex trackFolder = indexOf(hier(), hier()->folderOID(eDVDTrackFolder_CLASSID)); // rows were rebuilt
    EXPECT_FALSE(model->canDropMimeData(mixed.get(), Qt::MoveAction, n, 0, trackFolder));
    EXPECT_FALSE(model->canDropMimeData(mixed.get(), Qt::MoveAction, 0, 0,
                                        indexOf(hier(), hier()->folderOID(eDVDMenuContainer_CLASSID))));
}

// What the project outline takes from other drags: a folder of pictures on the disc (a link), not on
// a menu; one audio file on a plain menu, not on a layered one.
TEST_F(OutlineTest, DropsOfFilesAreClassifiedByTarget)
{
    const QList<DVDOID> m = menus(2);
    DVDMenuInterface(*project).setLayeredMenu(m[1], true);
    drain();
    ASSERT_TRUE(DVDMenuInterface(*project).isLayeredMenu(m[1]));

    const QString pictures = path("pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    for (int i = 0; i < 2; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(i ? Qt::red : Qt::blue);
        ASSERT_TRUE(image.save(QStringLiteral("%1/p%2.jpg").arg(pictures).arg(i)));
    }
    ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:duration=1", "-ar", "48000",
                                             "-ac", "2", "-c:a", "ac3", "-b:a", "192k", path("tone.ac3")}));
    const auto folderDrag = fileDrag({pictures});
    const auto audioDrag = fileDrag({path("tone.ac3")});
    QAVOutlineNode* disc = nodeOf(hier(), DVDDiskInterface(*project).getDiskID());
    EXPECT_EQ(hier()->validateDrop(*folderDrag, disc, -1), QAVDragLink);
    EXPECT_EQ(hier()->validateDrop(*folderDrag, nodeOf(hier(), m[0]), -1), QAVDragNone);
    EXPECT_EQ(hier()->validateDrop(*audioDrag, nodeOf(hier(), m[1]), -1), QAVDragNone);
    EXPECT_EQ(hier()->validateDrop(*audioDrag, nodeOf(hier(), m[0]), -1), QAVDragLink);
}

// Renaming by the keyboard is one undo step; an empty name keeps the old one. Deleting the row
// being edited ends the edit and selects the row that followed.
TEST_F(OutlineTest, RenameByKeyboardAndDeleteTheEditedRow)
{
    const QList<DVDOID> t = tracks(3);
    const QString before = name(t[1]);
    NorvExtendedOutlineView* view = hier()->outlineView();
    hier()->selectOIDs({t[1]});
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Opening"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(); // the delegate commits the edit through a queued call
    EXPECT_FALSE(view->isEditing());
    drain();
    EXPECT_EQ(name(t[1]), QStringLiteral("Opening"));
    EXPECT_EQ(hier()->outlineModel()->data(indexOf(hier(), t[1]), Qt::DisplayRole).toString(), "Opening");
    undo().undo();
    drain();
    EXPECT_EQ(name(t[1]), before);

    EXPECT_FALSE(hier()->outlineModel()->setData(indexOf(hier(), t[1]), QString(), Qt::EditRole));
    EXPECT_EQ(name(t[1]), before);

    hier()->selectOIDs({t[1]});
    hier()->renameItem();
    EXPECT_TRUE(view->isEditing());
    hier()->deleteSelection();
    drain();
    EXPECT_EQ(project->getObjectByID(t[1]), nullptr);
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(hier()->selectedObjects(), QList<DVDOID>{t[2]});
}

// The rows' selection lists the clicked row last; the outline posts it to the project and follows
// the project's selection.
TEST_F(OutlineTest, SelectedItemsEndWithTheClickedRowAndFollowTheProject)
{
    menus(2);
    tracks(3);
    NorvExtendedOutlineView* view = hier()->outlineView();
    // Rows: 0 disc, 1 menus, 2-3 the menus, 4 tracks, 5-7 the tracks.
    ASSERT_EQ(hier()->outlineModel()->nodeForIndex(view->itemAtRow(4))->classID, eDVDTrackFolder_CLASSID);
    const auto oidAt = [&](int row) { return hier()->outlineModel()->nodeForIndex(view->itemAtRow(row))->dataOID; };
    view->selectRows({2, 7}, false, false);
    const QRect r5 = view->visualRect(view->itemAtRow(5));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, r5.center());
    drain();
    EXPECT_EQ(hier()->selectedItems(), (QList<DVDOID>{oidAt(2), oidAt(7), oidAt(5)}));

    document->selectItems({oidAt(3)}, oidAt(3));
    drain();
    EXPECT_EQ(hier()->selectedItems(), QList<DVDOID>{oidAt(3)});
}

// A change of the disc reaches the outline as the rows it adds or takes away: the other rows keep
// their place in the view (the selected one stays selected, an open track stays open, an index held
// on a row still names it), and the menu added to a folder of many is one row put in, whatever the
// folder holds. The rows are then those a fresh outline of the disc shows.
TEST_F(OutlineTest, AChangeOfTheDiscPutsInAndTakesOutOnlyItsRows)
{
    const QList<DVDOID> m = menus(40);
    const QList<DVDOID> t = tracks(2);
    const DVDOID story = MethodsFromInterfaceLayer(*project).sendAddChild(DVDTrackInterface(*project).getStoryFolderID(t[1]));
    drain();
    QAVOutlineTreeModel* model = hier()->outlineModel();
    NorvExtendedOutlineView* view = hier()->outlineView();
    hier()->setExpandedOID(t[1], true);
    hier()->selectOIDs({t[0]});
    drain();
    ASSERT_EQ(hier()->selectedItems(), QList<DVDOID>{t[0]});
    const QPersistentModelIndex heldTrack = indexOf(hier(), t[0]);
    const QPersistentModelIndex heldMenu = indexOf(hier(), m[10]);

    int resets = 0, inserted = 0, removed = 0, rowsIn = 0;
    const QObject counting; // the counters end with the test, before the outline's rows do
    QObject::connect(model, &QAbstractItemModel::modelReset, &counting, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &counting, [&](const QModelIndex&, int first, int last) {
        ++inserted;
        rowsIn += last - first + 1;
    });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &counting, [&] { ++removed; });

    const QList<DVDOID> more = menus(41);
    const DVDOID added = more.last();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(rowsIn, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(indexOf(hier(), added).isValid());
    EXPECT_EQ(hier()->selectedItems(), QList<DVDOID>{t[0]});
    EXPECT_TRUE(view->isExpanded(indexOf(hier(), t[1])));
    ASSERT_TRUE(heldTrack.isValid());
    EXPECT_EQ(model->nodeForIndex(heldTrack)->oid, t[0]);

    DVDDeleteDataCommand::createDeleteCommand(document->sharedProject(), m[5])->execute();
    drain();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(indexOf(hier(), m[5]).isValid());
    ASSERT_TRUE(heldMenu.isValid());
    EXPECT_EQ(model->nodeForIndex(heldMenu)->oid, m[10]);
    EXPECT_EQ(hier()->selectedItems(), QList<DVDOID>{t[0]});
    EXPECT_TRUE(indexOf(hier(), story).isValid());

    // The rows after the changes, and after a reorder (a list made again), are a fresh outline's.
    const auto drag = dragOf(hier(), {t[0]});
    ASSERT_NE(drag, nullptr);
    model->dropMimeData(drag.get(), Qt::MoveAction, int(t.size()), 0,
                        indexOf(hier(), hier()->folderOID(eDVDTrackFolder_CLASSID)));
    drain();
    EXPECT_EQ(DVDTrackInterface(*project).getDiskTrackID(0), t[1]);
    expectFreshRows(hier());
}

// A turn that adds menus, scripts and a track at the ends of their folders and renames an object puts
// the new rows in and tells the renamed one, without the rows made again from the project; a menu put
// in the folder's middle (an addition and a move) and a deletion still make them again. The rows are
// those a fresh outline shows, in the view's eyes as well as the model's.
TEST_F(OutlineTest, AddedRowsArePutInWithoutTheOutlineMadeAgain)
{
    const QList<DVDOID> m = menus(3);
    tracks(1);
    QAVOutlineTreeModel* model = hier()->outlineModel();
    const int before = model->rebuildCount();
    int told = 0;
    const QObject counting;
    QObject::connect(model, &QAbstractItemModel::dataChanged, &counting,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (QModelIndex at = from; at.isValid(); at = at.siblingAtRow(at.row() + 1)) {
                             told += model->nodeForIndex(at)->oid == m[1];
                             if (at == to)
                                 break;
                         }
                     });

    DVDDiskInterface disc(*project);
    const DVDOID menu4 = disc.newMenu(~0u);
    const DVDOID script1 = disc.newScript(~0u);
    drain();
    const DVDOID menu5 = disc.newMenu(~0u);
    const DVDOID script2 = disc.newScript(~0u);
    const DVDOID track = disc.newTrack(~0u, false);
    ASSERT_TRUE(MethodsFromInterfaceLayer(*project).setPropertyName(m[1], QStringLiteral("Renamed")));
    drain();
    EXPECT_EQ(model->rebuildCount(), before);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(indexOf(hier(), menu4).row(), 3);
    EXPECT_EQ(indexOf(hier(), menu5).row(), 4);
    EXPECT_EQ(indexOf(hier(), script1).row(), 0);
    EXPECT_EQ(indexOf(hier(), script2).row(), 1);
    EXPECT_EQ(indexOf(hier(), track).row(), 1);
    EXPECT_EQ(hier()->displayName(*nodeOf(hier(), m[1])), QStringLiteral("Renamed"));
    expectFreshRows(hier());

    const DVDOID menu0 = disc.newMenu(0);
    drain();
    EXPECT_EQ(model->rebuildCount(), before + 1);
    EXPECT_EQ(indexOf(hier(), menu0).row(), 0);
    expectFreshRows(hier());
    DVDDeleteDataCommand::createDeleteCommand(document->sharedProject(), m[0])->execute();
    drain();
    EXPECT_EQ(model->rebuildCount(), before + 2);
    EXPECT_FALSE(indexOf(hier(), m[0]).isValid());
    expectFreshRows(hier());
}

// The view asks every open row's flags whenever it lays the rows out. A row answers from what the
// editor said of it the first time, which is what the editor says now, in both outlines; a turn that
// adds a menu asks the editor of the new row alone, however many rows the outline holds.
TEST_F(OutlineTest, RowsAnswerTheirFlagsAndOnlyTheAddedRowAsksTheEditor)
{
    menus(4);
    tracks(2);
    DVDDiskInterface disc(*project);
    disc.newScript(~0u);
    drain();
    ASSERT_TRUE(isValidOID(sets()->addVideoTitleSet()));
    drain();
    const auto everyRow = [](QAVProjectOutlineEditor* editor, int& rows) {
        QAVOutlineTreeModel* model = editor->outlineModel();
        rows = 0;
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex at = model->index(r, 0, parent);
                const QAVOutlineNode& node = *model->nodeForIndex(at);
                const Qt::ItemFlags f = model->flags(at);
                EXPECT_EQ(bool(f & Qt::ItemIsSelectable), editor->shouldSelectItem(node)) << node.oid;
                EXPECT_EQ(bool(f & Qt::ItemIsEditable),
                          node.label.isEmpty() && editor->canPerformAction(QAVActionRename, node.dataOID))
                    << node.oid;
                ++rows;
                walk(at);
            }
        };
        walk(QModelIndex());
    };
    for (QAVProjectOutlineEditor* editor : {static_cast<QAVProjectOutlineEditor*>(hier()),
                                            static_cast<QAVProjectOutlineEditor*>(sets())}) {
        int rows = 0;
        everyRow(editor, rows);
        const int asked = editor->outlineModel()->flagsLookupCount();
        EXPECT_LE(asked, rows);
        everyRow(editor, rows);
        EXPECT_EQ(editor->outlineModel()->flagsLookupCount(), asked);
    }
    ASSERT_GT(hier()->outlineModel()->flagsLookupCount(), 10);

    QAVOutlineTreeModel* model = hier()->outlineModel();
    const int asked = model->flagsLookupCount();
    const DVDOID added = disc.newMenu(~0u);
    drain();
    int rows = 0;
    everyRow(hier(), rows);
    EXPECT_TRUE(indexOf(hier(), added).isValid());
    EXPECT_EQ(model->flagsLookupCount(), asked + 1);
    EXPECT_TRUE(model->flags(indexOf(hier(), added)) & Qt::ItemIsEditable);
}

// Title sets are named by position; dragging the second to the top makes it "VTS 1". A set with a
// track takes no second track or slideshow; an empty set can be deleted but not pinned.
TEST_F(OutlineTest, TitleSetsAreNamedByPositionAndTakeOneTrack)
{
    const QList<DVDOID> t = tracks(2);
    const DVDOID slideshow = DVDTrackInterface(*project).newTrack(~0u, true);
    drain();
    const DVDOID a = sets()->addVideoTitleSet(), b = sets()->addVideoTitleSet();
    drain();
    ASSERT_TRUE(isValidOID(a) && isValidOID(b));
    QList<DVDOID> all = titleSets();
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(sets()->displayName(*nodeOf(sets(), all[i])), QStringLiteral("VTS %1").arg(i + 1));

    // An empty set: deletable, not pinnable; it takes a track.
    EXPECT_TRUE(sets()->canPerformAction(QAVActionDelete, b));
    EXPECT_FALSE(sets()->canPerformAction(QAVActionPinToTitleSet, b));
    const auto trackDrag = dragOf(hier(), {t[0]});
    ASSERT_EQ(sets()->validateDrop(*trackDrag, nodeOf(sets(), b), -1), QAVDragMove);
    EXPECT_TRUE(sets()->acceptDrop(*trackDrag, nodeOf(sets(), b), -1));
    drain();
    DVDVideoTitleSetInterface v(*project);
    EXPECT_TRUE(v.isItemMemberOfVideoTitleSet(t[0], b));
    EXPECT_FALSE(sets()->canPerformAction(QAVActionDelete, b));
    EXPECT_TRUE(sets()->canPerformAction(QAVActionPinToTitleSet, b));
    EXPECT_EQ(sets()->validateDrop(*dragOf(hier(), {t[1]}), nodeOf(sets(), b), -1), QAVDragNone);
    EXPECT_EQ(sets()->validateDrop(*dragOf(hier(), {slideshow}), nodeOf(sets(), b), -1), QAVDragNone);
    // Two tracks on empty space would make one new set hold both.
    EXPECT_EQ(sets()->validateDrop(*dragOf(hier(), {t[0], t[1]}), nullptr, -1), QAVDragNone);

    // The second set dragged to the top.
    all = titleSets();
    ASSERT_GE(all.size(), 2);
    const DVDOID second = all[1];
    const auto setDrag = dragOf(sets(), {second});
    QAVOutlineTreeModel* model = sets()->outlineModel();
    EXPECT_FALSE(model->canDropMimeData(setDrag.get(), Qt::MoveAction, 2, 0, QModelIndex())); // where it is
    ASSERT_TRUE(model->canDropMimeData(setDrag.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    model->dropMimeData(setDrag.get(), Qt::MoveAction, 1, 0, QModelIndex());
    drain();
    EXPECT_EQ(titleSets().first(), second);
    EXPECT_EQ(sets()->displayName(*nodeOf(sets(), second)), QStringLiteral("VTS 1"));
    EXPECT_EQ(sets()->displayName(*nodeOf(sets(), all[0])), QStringLiteral("VTS 2"));
    undo().undo();
    drain();
    EXPECT_EQ(titleSets(), all);
}

// With a pinned and an unpinned track selected the pin command shows the mixed state; it pins both
// in one undo step, and a set whose items are all pinned is pinned.
TEST_F(OutlineTest, PinningTheSelectedItems)
{
    const QList<DVDOID> t = tracks(2);
    const DVDOID a = sets()->addVideoTitleSet(), b = sets()->addVideoTitleSet();
    drain();
    ASSERT_TRUE(sets()->acceptDrop(*dragOf(hier(), {t[0]}), nodeOf(sets(), a), -1));
    ASSERT_TRUE(sets()->acceptDrop(*dragOf(hier(), {t[1]}), nodeOf(sets(), b), -1));
    drain();
    QAVAdditions::setPinned(*project, t[0], true);
    QAVAdditions::setPinned(*project, t[1], false);
    drain();
    QAction pin;
    NorvSetActionName(&pin, QStringLiteral("togglePinItem:"));
    sets()->selectOIDs({a});
    EXPECT_TRUE(sets()->validateLocalUserInterfaceItem(&pin));
    EXPECT_EQ(pin.text(), QStringLiteral("Pin Video Title Set Items"));
    sets()->selectOIDs({t[0]});
    EXPECT_TRUE(sets()->validateLocalUserInterfaceItem(&pin));
    EXPECT_TRUE(pin.isChecked());
    EXPECT_TRUE(pin.text().contains(project->getObjectByID(t[0])->getClassName())) << pin.text().toStdString();
    sets()->selectOIDs({DVDDiskInterface(*project).getDiskID()});
    EXPECT_FALSE(sets()->validateLocalUserInterfaceItem(&pin)); // the disc is not pinned to anything

    sets()->selectOIDs({t[0], t[1]});
    ASSERT_EQ(sets()->selectedItems().size(), 2);
    EXPECT_EQ(sets()->pinnedStateForSelectedItems(), -1);
    EXPECT_TRUE(sets()->validateLocalUserInterfaceItem(&pin));
    EXPECT_FALSE(pin.isChecked());
    EXPECT_EQ(pin.text(), QStringLiteral("Pin Items to Video Title Sets"));
    EXPECT_EQ(QAVAdditions::pinnedState(*project, b), 0);
    ASSERT_TRUE(sets()->performAction(QStringLiteral("togglePinItem:")));
    drain();
    EXPECT_TRUE(QAVAdditions::isPinned(*project, t[0]));
    EXPECT_TRUE(QAVAdditions::isPinned(*project, t[1]));
    EXPECT_EQ(QAVAdditions::pinnedState(*project, b), 1);
    EXPECT_EQ(sets()->pinnedStateForSelectedItems(), 1);
    // The pinned track shows its own icon in the set.
    EXPECT_EQ(sets()->outlineModel()->data(indexOf(sets(), t[1]), Qt::DecorationRole).value<QPixmap>().toImage(),
              QAVProjectOutlineEditor::imageForSlice(28).toImage());
    undo().undo();
    drain();
    EXPECT_TRUE(QAVAdditions::isPinned(*project, t[0]));
    EXPECT_FALSE(QAVAdditions::isPinned(*project, t[1]));
    // Pinning the set pins what it holds; the set and its track agree.
    sets()->selectOIDs({b});
    ASSERT_TRUE(sets()->performAction(QStringLiteral("togglePinItem:")));
    drain();
    EXPECT_TRUE(QAVAdditions::isPinned(*project, t[1]));
    EXPECT_TRUE(QAVAdditions::isPinned(*project, b));
}

// While items are dragged over the title sets, the sets that cannot take them show struck through
// with their own image; when the drag leaves they show normally. A set is incompatible with a menu
// when a menu pinned to it disagrees with the dragged one (here the display mode: 4:3 against 16:9).
TEST_F(OutlineTest, IncompatibleTitleSetsAreStruckThroughDuringADrag)
{
    const QList<DVDOID> m = menus(2);
    DVDMenuInterface mi(*project);
    ASSERT_TRUE(mi.setMenuAspectRatio(m[0], 0));
    ASSERT_TRUE(mi.setMenuAspectRatio(m[1], 1));
    const DVDOID locked = sets()->addVideoTitleSet(), open = sets()->addVideoTitleSet();
    drain();
    ASSERT_TRUE(sets()->acceptDrop(*dragOf(hier(), {m[0]}), nodeOf(sets(), locked), -1));
    drain();
    ASSERT_TRUE(DVDVideoTitleSetInterface(*project).isItemMemberOfVideoTitleSet(m[0], locked));
    QAVAdditions::setPinned(*project, m[0], true);
    drain();
    ASSERT_EQ(QAVAdditions::pinnedState(*project, locked), 1);
    EXPECT_FALSE(sets()->isVTSCompatibleWithItems(locked, {m[1]}));
    EXPECT_TRUE(sets()->isVTSCompatibleWithItems(locked, {m[0]}));
    EXPECT_TRUE(sets()->isVTSCompatibleWithItems(open, {m[1]}));

    const auto struck = [&](DVDOID set) {
        return sets()->outlineModel()->data(indexOf(sets(), set), Qt::FontRole).value<QFont>().strikeOut();
    };
    const auto icon = [&](DVDOID set) {
        return sets()->outlineModel()->data(indexOf(sets(), set), Qt::DecorationRole).value<QPixmap>().toImage();
    };
    const QImage struckImage = QAVProjectOutlineEditor::imageForSlice(22).toImage();
    ASSERT_FALSE(struckImage.isNull());
    // The set's menus show under the icon of the project's menu folder, the pinned menu with a pin.
    const auto iconOf = [&](DVDOID oid) {
        return sets()->outlineModel()->data(indexOf(sets(), oid), Qt::DecorationRole).value<QPixmap>().toImage();
    };
    EXPECT_EQ(iconOf(DVDVideoTitleSetInterface(*project).menuOIDReferenceArrayForVideoTitleSet(locked)),
              QAVProjectOutlineEditor::imageForSlice(1).toImage());
    EXPECT_EQ(iconOf(m[0]), QAVProjectOutlineEditor::imageForSlice(27).toImage());
    EXPECT_FALSE(struck(locked));
    EXPECT_NE(icon(locked), struckImage);

    const auto drag = dragOf(hier(), {m[1]});
    NorvExtendedOutlineView* view = sets()->outlineView();
    const QPoint at = view->visualRect(indexOf(sets(), open)).center();
    QDragEnterEvent enter(at, Qt::MoveAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(struck(locked));
    EXPECT_EQ(icon(locked), struckImage);
    EXPECT_FALSE(struck(open));
    EXPECT_NE(icon(open), struckImage);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view->viewport(), &leave);
    EXPECT_FALSE(struck(locked));
    EXPECT_NE(icon(locked), struckImage);
}

// A menu dragged with the mouse from its title set onto another, closed one: the menu moved (its row
// went from one set to the other) and stays the selected row, shown in the set it went to, which opens.
TEST_F(OutlineTest, AMenuDraggedOntoAClosedTitleSetStaysSelectedAndTheSetOpens)
{
    const QList<DVDOID> m = menus(2);
    const DVDOID from = sets()->addVideoTitleSet(), to = sets()->addVideoTitleSet();
    drain();
    for (DVDOID menu : m)
        ASSERT_TRUE(sets()->acceptDrop(*dragOf(hier(), {menu}), nodeOf(sets(), from), -1));
    drain();
    DVDVideoTitleSetInterface vts(*project);
    ASSERT_TRUE(vts.isItemMemberOfVideoTitleSet(m[1], from));
    NorvExtendedOutlineView* view = sets()->outlineView();
    view->expandAll();
    view->collapse(indexOf(sets(), to));
    drain();
    ASSERT_FALSE(view->isExpanded(indexOf(sets(), to)));
    view->setFocus();

    mouseDrag(view, {indexOf(sets(), m[1])}, view, indexOf(sets(), to), 0);
    ASSERT_TRUE(vts.isItemMemberOfVideoTitleSet(m[1], to)) << "the drop moved the menu";
    EXPECT_EQ(sets()->selectedObjects(), QList<DVDOID>{m[1]}) << "the moved row stays selected";
    const QModelIndex moved = indexOf(sets(), m[1]);
    ASSERT_TRUE(moved.isValid());
    EXPECT_TRUE(view->isExpanded(indexOf(sets(), to))) << "the set it went to opens";
    for (QModelIndex p = moved.parent(); p.isValid(); p = p.parent())
        EXPECT_TRUE(view->isExpanded(p));

    // The other menu dropped there from the project outline: the closed set opens to show it, and
    // the title sets' selection stays where it was.
    view->collapse(indexOf(sets(), to));
    drain();
    ASSERT_TRUE(sets()->acceptDrop(*dragOf(hier(), {m[0]}), nodeOf(sets(), to), -1));
    drain();
    ASSERT_TRUE(vts.isItemMemberOfVideoTitleSet(m[0], to));
    for (QModelIndex p = indexOf(sets(), m[0]).parent(); p.isValid(); p = p.parent())
        EXPECT_TRUE(view->isExpanded(p)) << "the set it went to opens";
    EXPECT_EQ(sets()->selectedObjects(), QList<DVDOID>{m[1]});
}

// A menu that does not fit its title set (made 16:9 while pinned beside a 4:3 one) shows struck
// through, with its own icon. The rows' menu resets the set from it: it then fits, and the other
// menu no longer does.
TEST_F(OutlineTest, ItemsThatDoNotFitTheirTitleSetAreStruckThroughAndTheSetResetsFromAMenu)
{
    // Two 4:3 menus pinned to one set; one becomes 16:9 and no longer fits.
    const QList<DVDOID> m = menus(2);
    DVDMenuInterface mi(*project);
    ASSERT_TRUE(mi.setMenuAspectRatio(m[0], 0));
    ASSERT_TRUE(mi.setMenuAspectRatio(m[1], 0));
    const DVDOID set = sets()->addVideoTitleSet();
    drain();
    ASSERT_TRUE(sets()->acceptDrop(*dragOf(hier(), {m[0], m[1]}), nodeOf(sets(), set), -1));
    drain();
    QAVAdditions::setPinned(*project, m[0], true);
    QAVAdditions::setPinned(*project, m[1], true);
    drain();
    ASSERT_TRUE(mi.setMenuAspectRatio(m[0], 1));
    drain();
    DVDVideoTitleSetInterface vts(*project);
    ASSERT_TRUE(vts.isItemMemberOfVideoTitleSet(m[0], set));
    ASSERT_TRUE(vts.isItemMemberOfVideoTitleSet(m[1], set));
    ASSERT_FALSE(vts.isItemCompatibleWithVideoTitleSet(m[0], set));
    ASSERT_TRUE(vts.isItemCompatibleWithVideoTitleSet(m[1], set));

    const auto struck = [&](DVDOID oid) {
        return sets()->outlineModel()->data(indexOf(sets(), oid), Qt::FontRole).value<QFont>().strikeOut();
    };
    const auto icon = [&](DVDOID oid) {
        return sets()->outlineModel()->data(indexOf(sets(), oid), Qt::DecorationRole).value<QPixmap>().toImage();
    };
    EXPECT_TRUE(struck(m[0]));
    EXPECT_FALSE(struck(m[1]));
    EXPECT_FALSE(struck(set)) << "no drag: the set itself is not struck";
    EXPECT_EQ(icon(m[0]), QAVProjectOutlineEditor::imageForSlice(27).toImage()) << "its own pinned icon";

    // The rows' menu on the 16:9 menu: the set takes its attributes from it.
    NorvExtendedOutlineView* view = sets()->outlineView();
    view->expandAll();
    view->scrollTo(indexOf(sets(), m[0]));
    const QPoint at = view->visualRect(indexOf(sets(), m[0])).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QMenu* menu = view->menuForEvent(&click);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(sets()->selectedObjects(), QList<DVDOID>{m[0]});
    QAction* reset = nullptr;
    for (QAction* item : menu->actions())
        if (NorvActionName(item) == QStringLiteral("resetVideoTitleSet:"))
            reset = item;
    ASSERT_NE(reset, nullptr);
    menu->popup(view->viewport()->mapToGlobal(at));
    EXPECT_TRUE(reset->isEnabled()) << "a menu is selected";
    EXPECT_EQ(reset->text(), QStringLiteral("Reset Video Title Set"));
    reset->trigger();
    menu->hide();
    drain();
    EXPECT_TRUE(vts.isItemCompatibleWithVideoTitleSet(m[0], set));
    EXPECT_FALSE(vts.isItemCompatibleWithVideoTitleSet(m[1], set));
    EXPECT_FALSE(struck(m[0]));
    EXPECT_TRUE(struck(m[1]));

    // Only a menu resets its set; a title set does not.
    sets()->selectOIDs({set});
    menu->popup(view->viewport()->mapToGlobal(at));
    EXPECT_FALSE(reset->isEnabled());
    menu->hide();
}

// A menu dragged from its title set into another is judged there by the disc-structure layer: pinned
// (already before the drag, so that no change of its pin asks for the judgement), it gives that set
// its values, and the unpinned menu there that no longer fits moves on to a set that suits it (the
// dragged menu's old one, now free), so no empty automatic set is left.
TEST_F(OutlineTest, AMenuDraggedIntoAnotherTitleSetSendsOnTheMenuThatNoLongerFits)
{
    const QList<DVDOID> m = narrowAndWideMenus();
    DVDVideoTitleSetInterface vts(*project);
    const DVDOID stays = vts.videoTitleSetForItem(m[0]), leaves = vts.videoTitleSetForItem(m[1]);
    ASSERT_FALSE(vts.isItemLockedToVideoTitleSet(m[0]));
    QAVAdditions::setPinned(*project, m[1], true);
    drain();
    ASSERT_EQ(vts.videoTitleSetForItem(m[1]), leaves);

    ASSERT_TRUE(sets()->acceptDrop(*dragOf(sets(), {m[1]}), nodeOf(sets(), stays), -1));
    drain();
    EXPECT_TRUE(vts.isItemMemberOfVideoTitleSet(m[1], stays));
    EXPECT_TRUE(vts.isItemLockedToVideoTitleSet(m[1]));
    EXPECT_TRUE(vts.isItemCompatibleWithVideoTitleSet(m[1], stays));
    const DVDOID now = vts.videoTitleSetForItem(m[0]);
    EXPECT_NE(now, stays) << "the 4:3 menu no longer fits the set the 16:9 one was pinned to";
    EXPECT_TRUE(isValidOID(now) && vts.isItemCompatibleWithVideoTitleSet(m[0], now));
    for (DVDOID set : titleSets())
        EXPECT_TRUE(vts.isItemMemberOfVideoTitleSet(m[0], set) || vts.isItemMemberOfVideoTitleSet(m[1], set))
            << "no empty automatic set is left";
    EXPECT_TRUE(nodeOf(sets(), m[0]) && nodeOf(sets(), m[1]));
}

// The layer's news that title sets were updated reads again the rows of those sets whose struck-through
// state no longer holds: a set that takes other values leaves its pinned menu not fitting, though the
// menu itself did not change.
TEST_F(OutlineTest, ATitleSetUpdateReadsAgainTheRowsThatNoLongerFit)
{
    const QList<DVDOID> m = narrowAndWideMenus();
    DVDVideoTitleSetInterface vts(*project);
    const DVDOID set = vts.videoTitleSetForItem(m[0]);
    QAVAdditions::setPinned(*project, m[0], true);
    sets()->outlineView()->expandAll();
    drain();
    QAVOutlineTreeModel* model = sets()->outlineModel();
    const auto struck = [&](DVDOID oid) {
        return model->data(indexOf(sets(), oid), Qt::FontRole).value<QFont>().strikeOut();
    };
    ASSERT_FALSE(struck(m[0])); // as the row is shown
    QList<DVDOID> told;
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, [&](const QModelIndex& a, const QModelIndex& b) {
        for (int row = a.row(); row <= b.row(); ++row)
            if (const QAVOutlineNode* n = model->nodeForIndex(a.siblingAtRow(row)))
                told << n->dataOID;
    });
    auto* object = dynamic_cast<DVDVideoTitleSet*>(project->getObjectByID(set));
    ASSERT_TRUE(object);
    object->resetAttributesWithObject(project->getObjectByID(m[1])); // the set takes the 16:9 values
    drain();
    ASSERT_TRUE(vts.isItemMemberOfVideoTitleSet(m[0], set));
    ASSERT_FALSE(vts.isItemCompatibleWithVideoTitleSet(m[0], set));
    const std::vector<DVDVideoTitleSet*> updated{object};
    project->getDisk()->getDVDSpecificationLayerDisk()->postUpdateVideoTitleSetNotificationWithSet(&updated);
    drain();
    EXPECT_TRUE(told.contains(m[0]));
    EXPECT_TRUE(struck(m[0]));
    // Told once: the next update finds the row shown as it should be.
    told.clear();
    project->getDisk()->getDVDSpecificationLayerDisk()->postUpdateVideoTitleSetNotificationWithSet(&updated);
    drain();
    EXPECT_FALSE(told.contains(m[0]));
}

// Movie files dropped on a title set become tracks at the disc level, then move into the set.
TEST_F(OutlineTest, MovieFilesDroppedOnATitleSetBecomeItsTrack)
{
    const QString movie = path("holiday.m2v");
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(movie, 15));
    const DVDOID set = sets()->addVideoTitleSet();
    drain();
    DVDTrackInterface ti(*project);
    const uint32_t before = ti.getNumDiskTracks();
    const auto drag = fileDrag({movie});
    ASSERT_EQ(sets()->validateDrop(*drag, nodeOf(sets(), set), -1), QAVDragLink);
    dropOnView(sets()->outlineView(), *drag, indexOf(sets(), set), 0);
    ASSERT_EQ(ti.getNumDiskTracks(), before + 1);
    const DVDOID track = ti.getDiskTrackID(before);
    EXPECT_TRUE(DVDVideoTitleSetInterface(*project).isItemMemberOfVideoTitleSet(track, set));
    ASSERT_NE(nodeOf(sets(), track), nullptr);
    EXPECT_EQ(nodeOf(sets(), track)->parent->oid, set);
    // The disc's outline shows it among the tracks.
    EXPECT_EQ(nodeOf(hier(), track)->parent->oid, hier()->folderOID(eDVDTrackFolder_CLASSID));
}

// The title-set outline collapsed beside the project outline (as the tab starts) makes no rows while
// menus are added; opened, it shows them, and the project's selection it heard meanwhile.
TEST_F(OutlineTest, ACollapsedOutlinePutsItsRowsOffUntilItOpens)
{
    outline->setLeftViewRatio(1.0f);
    QApplication::processEvents();
    ASSERT_EQ(sets()->outlineView()->width(), 0);
    const QList<DVDOID> m = menus(3);
    EXPECT_TRUE(sets()->isReloadPutOff());
    EXPECT_FALSE(hier()->isReloadPutOff());
    document->selectItems({m[1]}, m[1]);
    QApplication::processEvents();
    EXPECT_TRUE(sets()->isReloadPutOff());

    outline->setLeftViewRatio(0.5f);
    QApplication::processEvents();
    EXPECT_FALSE(sets()->isReloadPutOff());
    const QAVOutlineNode* selected = sets()->selectedNode();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->dataOID, m[1]);
    for (DVDOID menu : m)
        EXPECT_TRUE(indexOf(sets(), menu).isValid());
}

// Swapping the sides twice gives back the order, the ratio and the focus; the tab saves its sides
// and the folders their expansion, and restoring them leaves a saved project unchanged.
TEST_F(OutlineTest, SwappingAndSavedState)
{
    tracks(2);
    outline->setLeftViewRatio(0.3f);
    hier()->outlineView()->setFocus();
    QApplication::processEvents();
    const float ratio = outline->leftViewRatio();
    ASSERT_EQ(host->focusWidget(), hier()->outlineView());
    QTest::mouseClick(outline->alternateViewsButton(), Qt::LeftButton);
    EXPECT_TRUE(outline->isVTSLeftView());
    EXPECT_EQ(outline->splitView()->widget(1), hier()->view());
    EXPECT_EQ(host->focusWidget(), hier()->outlineView());
    outline->alternateItemAndVTSViews();
    EXPECT_FALSE(outline->isVTSLeftView());
    EXPECT_NEAR(outline->leftViewRatio(), ratio, 0.01);
    EXPECT_EQ(host->focusWidget(), hier()->outlineView());

    outline->setVTSAsLeftView(true);
    outline->setLeftViewRatio(0.4f);
    const QVariantMap saved = outline->configurationDictionary();
    const QVariantMap content = saved.value("Content").toMap();
    EXPECT_EQ(content.value("VTSIsLeftView"), QVariant(true));
    EXPECT_TRUE(content.contains("LeftViewPercent"));
    const QString file = path("outline.plist");
    ASSERT_TRUE(Platform::writePropertyListFile(saved, file, Platform::PropertyListFormat::Binary));
    QProcess plistutil;
    plistutil.start("plistutil", {"-i", file, "-f", "xml"});
    ASSERT_TRUE(plistutil.waitForFinished(10000));
    const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
    for (const char* key : {"VTSIsLeftView", "LeftViewPercent", "TrackFolderExpansionState",
                            "MenuFolderExpansionState", "LanguageFolderExpansionState"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<key>%1</key>").arg(QLatin1String(key)))) << key;

    // Restoring: the sides and the folders as saved, and the project not marked as changed.
    outline->setVTSAsLeftView(false);
    const DVDOID trackFolder = hier()->folderOID(eDVDTrackFolder_CLASSID);
    const bool expanded = hier()->isExpandedOID(trackFolder);
    hier()->setExpandedOID(trackFolder, !expanded);
    project->clearDirtyFlag(); // as saved
    document->updateProjectDirtyStatus(false);
    ASSERT_FALSE(document->isDocumentEdited());
    outline->applyConfigurationDictionary(saved);
    drain();
    EXPECT_TRUE(outline->isVTSLeftView());
    EXPECT_NEAR(outline->leftViewRatio(), 0.4, 0.01);
    EXPECT_EQ(hier()->isExpandedOID(trackFolder), expanded);
    EXPECT_EQ(hier()->outlineView()->isExpanded(indexOf(hier(), trackFolder)), expanded);
    EXPECT_FALSE(document->isDocumentEdited());
    // The tab's own outlines were configured, not replaced.
    ASSERT_EQ(outline->submodules().size(), 2);
    EXPECT_EQ(outline->submodules().value(0), static_cast<NorvModule*>(hier()));
    EXPECT_EQ(outline->submodules().value(1), static_cast<NorvModule*>(sets()));
    // Restoring the side it already has swaps nothing.
    outline->applyConfigurationDictionary(saved);
    EXPECT_TRUE(outline->isVTSLeftView());
}

// The program's workspace templates hold the outline tab; in it the author reorders two tracks by
// dragging, renames one with the keyboard and drags a track onto a new title set, and undo takes
// each step back.
TEST_F(OutlineTest, TheWorkspaceShowsTheOutlineTab)
{
    const auto templ = Platform::readPropertyListFile(
        Platform::Bundle::named("Kestrane").resourcePath() + "/Configurations/1 - Basic.qavconfig");
    ASSERT_TRUE(templ.has_value());
    VEZIProjectWorkspaceModule::setModuleClassDictionary(std::nullopt);
    makeWorkspace(templ->toMap().value("Configurations").toList().value(0).toMap());
    auto* tab = module<QAVOutlineModule>("QAVOutlineModule");
    ASSERT_NE(tab, nullptr);
    host->hide(); // the workspace's window is the only one the mouse can reach
    QWidget* window = tab->view()->window();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    tab->setLeftViewRatio(0.5f);
    drain();
    VEZIProjectHierarchyModule* h = tab->hierarchyModule();
    QAVVideoTitleSetModule* s = tab->vtsModule();

    const QList<DVDOID> t = tracks(3);
    drain();
    const QModelIndex folder = indexOf(h, h->folderOID(eDVDTrackFolder_CLASSID));
    h->outlineView()->expand(folder);
    // 1. Two tracks dragged with the mouse and dropped below the last one.
    mouseDrag(h->outlineView(), {indexOf(h, t[0]), indexOf(h, t[1])}, h->outlineView(), indexOf(h, t.last()), +1);
    DVDTrackInterface ti(*project);
    const int n = int(t.size());
    EXPECT_EQ(ti.getDiskTrackID(uint32_t(n - 2)), t[0]);
    EXPECT_EQ(ti.getDiskTrackID(uint32_t(n - 1)), t[1]);
    // 2. A rename with the keyboard.
    h->selectOIDs({t[2]});
    h->outlineView()->setFocus();
    QTest::keyClick(h->outlineView(), Qt::Key_Return);
    auto* editor = h->outlineView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Finale"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(); // the delegate commits the edit through a queued call
    drain();
    EXPECT_EQ(name(t[2]), QStringLiteral("Finale"));
    // 3. A new title set from the tab's button, and a track dropped on it.
    ASSERT_TRUE(tab->addVTSButton()->isEnabled());
    const int setsBefore = titleSets().size();
    QTest::mouseClick(tab->addVTSButton(), Qt::LeftButton);
    drain();
    ASSERT_EQ(titleSets().size(), setsBefore + 1);
    const DVDOID set = titleSets().last();
    mouseDrag(h->outlineView(), {indexOf(h, t[2])}, s->outlineView(), indexOf(s, set), 0);
    EXPECT_TRUE(DVDVideoTitleSetInterface(*project).isItemMemberOfVideoTitleSet(t[2], set));
    ASSERT_NE(nodeOf(s, t[2]), nullptr);
    EXPECT_EQ(nodeOf(s, t[2])->parent->oid, set);
    EXPECT_EQ(s->outlineModel()->data(indexOf(s, t[2]), Qt::DisplayRole).toString(), QStringLiteral("Finale"));

    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    const QString shot = dir + QStringLiteral("/outline-tab.png");
    EXPECT_TRUE(tab->view()->grab().save(shot));

    // Undo: the assignment, the new set, the rename, the reorder.
    undo().undo();
    drain();
    EXPECT_FALSE(DVDVideoTitleSetInterface(*project).isItemMemberOfVideoTitleSet(t[2], set));
    undo().undo();
    drain();
    EXPECT_EQ(titleSets().size(), setsBefore);
    undo().undo();
    drain();
    EXPECT_NE(name(t[2]), QStringLiteral("Finale"));
    undo().undo();
    drain();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(ti.getDiskTrackID(uint32_t(i)), t[i]);
}

// The outlines side by side in the workspace's window are parted by the program's split view: a
// divider 9 pixels wide painted as its five bands (dark edge, light edge, the pane background, light
// edge, dark edge), which the two outlines' widths leave room for.
TEST_F(OutlineTest, TheOutlinesArePartedByANinePixelDividerOfFiveBands)
{
    const auto templ = Platform::readPropertyListFile(
        Platform::Bundle::named("Kestrane").resourcePath() + "/Configurations/1 - Basic.qavconfig");
    ASSERT_TRUE(templ.has_value());
    VEZIProjectWorkspaceModule::setModuleClassDictionary(std::nullopt);
    makeWorkspace(templ->toMap().value("Configurations").toList().value(0).toMap());
    auto* tab = module<QAVOutlineModule>("QAVOutlineModule");
    ASSERT_NE(tab, nullptr);
    host->hide();
    QWidget* window = tab->view()->window();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    tab->setLeftViewRatio(0.5f);
    drain();
    QApplication::processEvents();

    QSplitter* split = tab->splitView();
    ASSERT_EQ(split->count(), 2);
    const QRect left = split->widget(0)->geometry(), right = split->widget(1)->geometry();
    ASSERT_GT(left.width(), 0);
    ASSERT_GT(right.width(), 0);
    EXPECT_EQ(right.left() - left.right() - 1, 9) << "the divider's width";
    EXPECT_EQ(left.width() + 9 + right.width(), split->width());
    EXPECT_NEAR(tab->leftViewRatio(), 0.5, 0.01);

    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = split->mapTo(window, QPoint(left.right() + 1, split->height() / 4));
    const QColor pane = Glaze::darkWindowBackgroundColor();
    const QColor expected[9] = {QColor(120, 125, 138), QColor(182, 187, 198), pane, pane, pane, pane, pane,
                                QColor(182, 187, 198), QColor(120, 125, 138)};
    const qreal scale = window->devicePixelRatioF();
    for (int x = 0; x < 9; ++x) {
        const QColor seen = image.pixelColor(QPoint(int((origin.x() + x) * scale), int(origin.y() * scale)));
        EXPECT_EQ(seen.rgb(), expected[x].rgb()) << "column " << x << " of the divider: " << seen.name().toStdString();
    }
}

} // namespace
