// The inspector: categories of objects and sub-categories, the pane base (observing, deferred and
// gated refreshes, the recorded size, titled boxes), the main window following the selection and
// deletions, tearing categories and tabs off, and the disc's "Disc/Volume" pane with the media code
// it derives and the layout file a formatter writes from it.
#include "ShellTestSupport.h"
#include "InfoPanePaneTestSupport.h"

#include "../../../Solvane/tests/Compiler/CompilerTestSupport.h"

#include "Controls/ImageAndTextCell.h"
#include "Controls/QAVCellAdditions.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "Glaze/GlazeTheme.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneProjectViewReplicationModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Commands/VEZIBuildCommands.h"
#include "MovieTestSupport.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/VEZIProjectItem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

namespace {

// A pane of a category whose real panes belong to other parts of the program.
class StubPane : public VEZIInspectorSubCategoryViewModule {
public:
    StubPane(int32_t id, QString label, int height = 250) : m_id(id), m_label(std::move(label)), m_height(height) {}
    int32_t getSubCategoryID() const override { return m_id; }
    QString getLabel() const override { return m_label; }
    void refreshAllControls() override { ++refreshes; }
    void handleOIDChanged(const Platform::Notification&) override { ++changes; }
    int refreshes = 0;
    int changes = 0;

protected:
    QWidget* makeView() override
    {
        auto* view = new QLabel(m_label);
        view->resize(240, m_height);
        auto* outer = new QGroupBox(VEZI_CONDITIONAL_HIDE_BOX_TAG, view);
        new QGroupBox(VEZI_CONDITIONAL_HIDE_BOX_TAG, outer);
        return view;
    }

private:
    int32_t m_id;
    QString m_label;
    int m_height;
};

const QStringList kStubClasses{"VEZIInspectorTrackViewModule1", "VEZIInspectorTrackViewModule2",
                               "VEZIInspectorTrackViewModule3", "VEZIInspectorMarkerViewModule"};

class InspectorTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The inspector registers the program's panes as it is made; the stand-ins come after.
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        // The track's and the marker's panes stand in for those of their own parts.
        VEZIRegisterInspectorPaneClass("VEZIInspectorTrackViewModule1", [](const VEZIInspectorPaneEntry&) { return new StubPane(6, "General"); });
        VEZIRegisterInspectorPaneClass("VEZIInspectorTrackViewModule3", [](const VEZIInspectorPaneEntry&) { return new StubPane(8, "Other"); });
        VEZIRegisterInspectorPaneClass("VEZIInspectorTrackViewModule2", [](const VEZIInspectorPaneEntry& spec) {
            return new StubPane(spec.subCategoryID.value_or(67), "User Operations");
        });
        VEZIRegisterInspectorPaneClass("VEZIInspectorMarkerViewModule", [](const VEZIInspectorPaneEntry&) { return new StubPane(22, "General"); });
        // The track's Transition tab is left out: these tests count and tear off the stand-ins' tabs.
        VEZIRegisterInspectorPaneClass("VEZIInspectorSlideshowTransitionModule",
                                       [](const VEZIInspectorPaneEntry&) -> VEZIInspectorSubCategoryViewModule* { return nullptr; });
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        DVDDiskInterface disc(*project);
        diskID = disc.getDiskID();
        track = disc.getDiskGlobalTrackID(0);
        menu = disc.getDiskMenuID(0);
        ASSERT_TRUE(isValidOID(track) && isValidOID(menu));
        inspector->setDocument(document);
        drain();
    }
    void TearDown() override
    {
        inspector.reset();
        drain();
        for (const QString& cls : kStubClasses)
            VEZIUnregisterInspectorPaneClass(cls);
        ShellFixture::TearDown();
    }
    // Runs the turn out, including work that the turn's own work queued.
    static void drain()
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < 8 && Platform::EndOfTurnQueue::instance().pendingCount(); ++i)
            Platform::EndOfTurnQueue::instance().drain();
    }
    DVDOID videoStream(DVDOID t) const
    {
        DVDTrackInterface tracks(*project);
        const DVDOID stream = tracks.getTrackVideoStreamID(t, 0);
        return isValidOID(stream) ? stream : tracks.newTrackVideoStream(t);
    }
    VEZIInspectorMainCategoryViewModule* mainView() const { return inspector->mainView(); }
    void select(DVDOID oid, int32_t sub = 67)
    {
        VEZIProjectItem::postProjectSelectionDidChange(oid, sub, *project);
        drain();
    }
    StubPane* stub(int32_t id) const
    {
        VEZIInspectorCategoryController& categories = inspector->categoryController();
        if (VEZIInspectorSubCategoryViewModule* torn = categories.getSubCategoryModule(id))
            return dynamic_cast<StubPane*>(torn);
        VEZIInspectorCategoryInfo* info = categories.getCategoryInfo(getCategoryID(uint32_t(id)));
        return info ? dynamic_cast<StubPane*>(info->getSubCategoryModule(id)) : nullptr;
    }
    // The disc's replication tab, brought to the front when it is in the main window.
    VEZIInspectorProjectViewReplicationModule* replicationPane() const
    {
        if (auto* shown = InspectorPaneTest::shownPane<VEZIInspectorProjectViewReplicationModule>(*inspector))
            return shown;
        VEZIInspectorCategoryInfo* info = inspector->categoryController().getCategoryInfo(0);
        if (auto* pane = info ? info->getSubCategoryModule(2) : nullptr)
            return dynamic_cast<VEZIInspectorProjectViewReplicationModule*>(pane);
        return dynamic_cast<VEZIInspectorProjectViewReplicationModule*>(inspector->categoryController().getSubCategoryModule(2));
    }
    DVDOID importPicture()
    {
        QImage image(720, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = path(QStringLiteral("still.png"));
        if (!image.save(file))
            return 0;
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        return isValidOID(asset) ? asset : 0;
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID diskID = 0, track = 0, menu = 0;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

TEST_F(InspectorTest, ObjectsAndSubCategoriesMapToTheirCategories)
{
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const DVDOID button = menus.newMenuButton(menu, -1);
    const DVDOID both = menus.newMenuButton(menu, -1);
    buttons.setButtonIsTextOnly(both, true);
    buttons.setButtonIsDropZone(both, true);
    const DVDOID text = menus.newMenuButton(menu, -1);
    buttons.setButtonIsTextOnly(text, true);
    DVDTrackInterface tracks(*project);
    const DVDOID stream = videoStream(track);
    ASSERT_TRUE(isValidOID(stream));
    const DVDOID slideshow = DVDDiskInterface(*project).newTrack(~0u, true);
    const DVDOID picture = importPicture();
    ASSERT_TRUE(isValidOID(picture));
    DVDStreamInterface streams(*project);
    const uint64_t seconds = DVDDiskInterface(*project).getDVDTimePerSecond();
    const DVDOID slide = streams.newStreamClipAt(videoStream(slideshow), picture, 0, 4 * seconds);
    const DVDOID still = streams.newStreamClipAt(stream, picture, 0, 4 * seconds);
    ASSERT_TRUE(isValidOID(slide));
    ASSERT_TRUE(isValidOID(still));
    const DVDOID marker = tracks.getNumTrackMarkers(track) ? tracks.getTrackMarkerID(track, 0)
                                                            : tracks.newTrackMarkerAt(track, seconds);
    ASSERT_TRUE(isValidOID(marker));

    const struct {
        DVDOID oid;
        int32_t category;
    } objects[] = {{diskID, 0}, {track, 1},  {menu, 2},       {button, 3},  {marker, 4},  {both, 23}, {text, 24},
                   {slideshow, 14}, {slide, 15}, {still, 25}, {picture, 11}, {stream, 28}, {0x7777777777ull, 28}};
    for (const auto& row : objects)
        EXPECT_EQ(getCategoryIDFromOID(*project, row.oid), row.category) << std::hex << row.oid;

    const std::pair<uint32_t, int32_t> subs[] = {{1, 0},  {2, 0},   {3, 28},  {4, 28},  {7, 1},  {12, 2},  {20, 3}, {23, 4},
                                                 {25, 6}, {29, 8},  {33, 28}, {35, 28}, {37, 14}, {63, 14}, {61, 28},
                                                 {49, 21}, {53, 22}, {58, 24}, {65, 26}, {66, 28}, {67, 28}, {1000, 28}};
    for (const auto& [sub, category] : subs)
        EXPECT_EQ(getCategoryID(sub), category) << sub;
}

// Every category's title comes from the inspector's "PaneTitles" table (the title set's key
// is not its text), and every pane the table names is registered in the program; one that is not is
// named in the log and its category shows without it.
TEST_F(InspectorTest, CategoriesTakeTheirTitlesFromTheirTableAndNameAPaneWithoutRegistration)
{
    QStringList logged;
    const Platform::LogSink previous = Platform::setLogSink([&logged](const QString& line) { logged << line; });
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Kestrane"));
    for (int32_t id = 0; id < kVEZIInspectorCategoryCount; ++id) {
        const QString key = VEZIInspectorCategoryTable(id).titleKey;
        VEZIInspectorCategoryInfo category(id);
        if (key.isEmpty())
            continue;
        const QString title = bundle.localizedString(key, QString(""), QStringLiteral("PaneTitles"));
        EXPECT_FALSE(title.isEmpty()) << key.toStdString();
        EXPECT_EQ(category.getCategoryName(), title) << key.toStdString();
    }
    EXPECT_EQ(VEZIInspectorCategoryInfo(26).getCategoryName(), QStringLiteral("Video Title Set"));
    EXPECT_EQ(logged, QStringList()) << "every pane of the table is registered";

    VEZIUnregisterInspectorPaneClass(QStringLiteral("VEZIInspectorMarkerViewModule"));
    VEZIInspectorCategoryInfo marker(4);
    Platform::setLogSink(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("\"VEZIInspectorMarkerViewModule\""))) << logged.first().toStdString();
    EXPECT_EQ(marker.getNumSubCategories(), 1) << "the user operations tab is still there";
}

TEST_F(InspectorTest, APaneObservesItsObjectAndRefreshesOnceTheTurnIsOverOnlyWhileItIsSelected)
{
    StubPane pane(6, "General", 250);
    pane.setOID(track, project, mainView());
    EXPECT_TRUE(pane.isObserving());
    auto& queue = Platform::EndOfTurnQueue::instance();
    EXPECT_FALSE(queue.isPending(&pane)) << "no view yet: the view's loading fills it";
    ASSERT_NE(pane.view(), nullptr);
    EXPECT_EQ(pane.getRectFromNib().height(), 400) << "every pane is laid out 400 points high";
    EXPECT_EQ(pane.getRectFromNib().width(), 240);

    const DVDOID other = DVDDiskInterface(*project).newTrack(~0u, false);
    pane.setOID(other);
    pane.setOID(track);
    EXPECT_EQ(queue.pendingCount() >= 2, true) << "each new object schedules a refresh";
    const size_t pending = queue.pendingCount();
    pane.setOID(track);
    EXPECT_EQ(queue.pendingCount(), pending) << "the same object again schedules nothing";
    drain();
    EXPECT_EQ(pane.refreshes, 0) << "the track is not selected";
    select(track);
    pane.setOID(other);
    pane.setOID(track);
    drain();
    EXPECT_EQ(pane.refreshes, 2) << "both refreshes find the selected track";

    DVDTrackInterface(*project).setTrackName(track, QStringLiteral("Renamed"));
    EXPECT_GE(pane.changes, 1);
    const int changes = pane.changes;
    pane.setOID(0);
    EXPECT_FALSE(pane.isObserving());
    EXPECT_FALSE(queue.isPending(&pane));
    DVDTrackInterface(*project).setTrackName(track, QStringLiteral("Again"));
    EXPECT_EQ(pane.changes, changes);
    pane.setOID(track, project, mainView());
    pane.setOID(0, nullptr, nullptr);
    EXPECT_FALSE(pane.isObserving());
    EXPECT_EQ(pane.project(), nullptr);
    EXPECT_EQ(pane.getBaseViewModule(), nullptr);

    pane._subviewsBoxesWithTitle(VEZI_CONDITIONAL_HIDE_BOX_TAG, true);
    const QList<QGroupBox*> boxes = pane.view()->findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 2);
    for (QGroupBox* box : boxes)
        EXPECT_TRUE(box->isHidden()) << "nested boxes are reached too";
}

TEST_F(InspectorTest, TheMainWindowFollowsTheSelectionKeepsTabsPerCategoryAndEmptiesWhenTheShownObjectGoes)
{
    EXPECT_EQ(mainView()->getCategoryID(), 0);
    EXPECT_EQ(mainView()->oid(), diskID);
    EXPECT_EQ(mainView()->nameFieldText(), QStringLiteral("Disc"));
    ASSERT_EQ(mainView()->tabView()->numberOfTabViewItems(), 4) << "the disc's tabs of this program";
    EXPECT_EQ(mainView()->tabView()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(mainView()->tabView()->tabText(1), QStringLiteral("Disc/Volume"));
    EXPECT_EQ(mainView()->tabView()->tabText(2), QStringLiteral("Region/Copyright"));
    EXPECT_EQ(mainView()->tabView()->tabText(3), QStringLiteral("Advanced"));

    select(track);
    EXPECT_EQ(mainView()->getCategoryID(), 1);
    EXPECT_EQ(mainView()->window()->windowTitle(), QStringLiteral("Track Properties"));
    ASSERT_EQ(mainView()->tabView()->numberOfTabViewItems(), 3);
    EXPECT_EQ(mainView()->tabView()->currentIndex(), 0) << "the track opens on sub-category 6";
    EXPECT_EQ(stub(6)->oid(), track);
    EXPECT_EQ(stub(8)->oid(), 0u) << "tabs that are not chosen stay detached";

    // A stream has no inspector: the track stays.
    select(videoStream(track));
    EXPECT_EQ(mainView()->oid(), track);

    // Asking for the user operations selects that tab, and the category remembers it.
    select(track, 7);
    EXPECT_EQ(mainView()->tabView()->tabViewItemAtIndex(mainView()->tabView()->currentIndex()).module(), stub(7));
    EXPECT_EQ(stub(7)->oid(), track);
    EXPECT_EQ(stub(6)->oid(), 0u);
    select(menu);
    EXPECT_EQ(mainView()->getCategoryID(), 2) << "the menu shows its colour tab";
    select(track);
    EXPECT_EQ(mainView()->tabView()->tabViewItemAtIndex(mainView()->tabView()->currentIndex()).module(), stub(7));

    // A grouped change detaches the tabs and puts the chosen one back once, at its end.
    DVDNotificationInterface(*project).sendComplexChangeNotification();
    EXPECT_EQ(stub(7)->oid(), 0u);
    EXPECT_TRUE(mainView()->isEndComplexChangePending());
    const int refreshes = stub(7)->refreshes;
    drain();
    EXPECT_EQ(stub(7)->oid(), track);
    EXPECT_EQ(stub(7)->refreshes, refreshes + 1);

    // A window without a document that becomes main (Preferences, Help) leaves the inspector as it is;
    // without a document the inspector is empty, and a document's inspector starts on the disc.
    QWidget plain;
    inspector->windowDidBecomeMain(&plain);
    EXPECT_EQ(inspector->projectDocument(), document);
    EXPECT_EQ(mainView()->oid(), track);
    inspector->setDocument(nullptr);
    EXPECT_EQ(mainView()->oid(), 0u);
    EXPECT_EQ(mainView()->window()->windowTitle(), QStringLiteral("Inspector"));
    inspector->setDocument(document);
    EXPECT_EQ(mainView()->oid(), diskID) << "a document's inspector starts on the disc";
    select(menu);
    select(track);
    EXPECT_EQ(mainView()->oid(), track);

    DVDDiskInterface(*project).deleteTrack(track);
    drain();
    EXPECT_EQ(mainView()->oid(), 0u) << "deleting the shown track empties the window";
    EXPECT_EQ(mainView()->tabView()->numberOfTabViewItems(), 0);
    EXPECT_EQ(stub(7)->oid(), 0u);
    EXPECT_EQ(mainView()->window()->windowTitle(), QStringLiteral("Inspector"));
}

TEST_F(InspectorTest, TearingOffCategoriesAndTabsMakesOneWindowEachAndGivesThemBack)
{
    inspector->showWindow();
    select(track);
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    center.postNotification(VEZICreateCategoryWindowNotification, mainView());
    drain();
    ASSERT_EQ(inspector->tornOffWindows().size(), 1);
    VEZIInspectorBaseViewModule* tornTrack = inspector->getCategoryViewModule(1);
    ASSERT_NE(tornTrack, nullptr);
    EXPECT_EQ(tornTrack->tabView()->numberOfTabViewItems(), 3);
    EXPECT_EQ(stub(6)->getBaseViewModule(), tornTrack);
    VEZIInspectorSubCategoryViewModule* trackHeader = inspector->categoryController().getCategoryInfo(1)->getHeaderModule();
    ASSERT_NE(trackHeader, nullptr);
    EXPECT_EQ(trackHeader->getBaseViewModule(), tornTrack) << "the header goes with its tabs";
    EXPECT_EQ(trackHeader->oid(), track);
    EXPECT_EQ(mainView()->getCategoryID(), 0) << "the main window shows the disc meanwhile";

    // The disc that the main window shows now stays there; a stranger's post is ignored.
    mainView()->tearCategory();
    center.postNotification(VEZICreateCategoryWindowNotification, mainView());
    center.postNotification(VEZICreateCategoryWindowNotification, this);
    drain();
    EXPECT_EQ(inspector->tornOffWindows().size(), 1);

    // The torn category keeps following through the related track of a stream.
    const DVDOID other = DVDDiskInterface(*project).newTrack(~0u, false);
    select(other);
    EXPECT_EQ(stub(6)->oid(), other);
    select(videoStream(track));
    EXPECT_EQ(stub(6)->oid(), track) << "a stream shows its track";

    // A tab of the torn category can go into a window of its own, but not its last one.
    center.postNotification(VEZICreateSubCategoryWindowNotification, stub(8));
    drain();
    VEZIInspectorBaseViewModule* tornTab = inspector->getSubCategoryViewModule(8);
    ASSERT_NE(tornTab, nullptr);
    EXPECT_EQ(tornTrack->tabView()->numberOfTabViewItems(), 2);
    EXPECT_EQ(stub(8)->getBaseViewModule(), tornTab);
    EXPECT_EQ(stub(8)->oid(), track);
    // A second tear-off of the same tab brings its window forward instead of making another.
    tornTab->window()->hide();
    center.postNotification(VEZICreateSubCategoryWindowNotification, stub(8));
    drain();
    EXPECT_EQ(inspector->getSubCategoryViewModule(8), tornTab);
    EXPECT_TRUE(tornTab->window()->isVisible());
    center.postNotification(VEZICreateSubCategoryWindowNotification, stub(7));
    drain();
    center.postNotification(VEZICreateSubCategoryWindowNotification, stub(6));
    drain();
    EXPECT_EQ(inspector->getSubCategoryViewModule(6), nullptr) << "the only tab stays with its category";
    EXPECT_EQ(inspector->tornOffWindows().size(), 3);

    // Hiding the inspector hides its torn-off windows; showing it brings them back.
    inspector->toggleWindow();
    EXPECT_FALSE(inspector->isVisible());
    for (VEZIInspectorBaseViewModule* torn : inspector->tornOffWindows())
        EXPECT_FALSE(torn->window()->isVisible());
    inspector->toggleWindow();
    EXPECT_TRUE(inspector->isVisible());
    for (VEZIInspectorBaseViewModule* torn : inspector->tornOffWindows())
        EXPECT_TRUE(torn->window()->isVisible());

    // Closing the windows gives everything back.
    inspector->getSubCategoryViewModule(8)->window()->close();
    drain();
    EXPECT_EQ(inspector->getSubCategoryViewModule(8), nullptr);
    ASSERT_NE(inspector->getSubCategoryViewModule(7), nullptr);
    inspector->getSubCategoryViewModule(7)->window()->close();
    drain();
    tornTrack->window()->close();
    drain();
    EXPECT_TRUE(inspector->tornOffWindows().isEmpty());
    select(track);
    EXPECT_EQ(mainView()->getCategoryID(), 1);
    EXPECT_EQ(mainView()->tabView()->numberOfTabViewItems(), 3);
}

TEST_F(InspectorTest, TornOffWindowsEndWithTheirDocument)
{
    inspector->showWindow();
    select(track, 8);
    Platform::NotificationCenter::defaultCenter().postNotification(VEZICreateSubCategoryWindowNotification, stub(8));
    drain();
    ASSERT_NE(inspector->getSubCategoryViewModule(8), nullptr);
    inspector->setDocument(nullptr);
    drain();
    EXPECT_TRUE(inspector->tornOffWindows().isEmpty());
    EXPECT_EQ(inspector->categoryController().getSubCategoryModule(8), nullptr) << "the tab is back in its category";
    EXPECT_NE(stub(8), nullptr);
    EXPECT_EQ(stub(8)->oid(), 0u);
    EXPECT_EQ(mainView()->oid(), 0u);
    inspector->setDocument(document);
    select(menu);
    select(track);
    EXPECT_EQ(mainView()->tabView()->numberOfTabViewItems(), 3);
}

TEST_F(InspectorTest, TheReplicationPaneDerivesTheMediaCodeAndShowsAOneSidedDiscWithoutChangingIt)
{
    Platform::ObserverGroup observers(this);
    DVDDiskInterface disc(*project);
    select(diskID);
    VEZIInspectorProjectViewReplicationModule* pane = replicationPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isViewLoaded());
    EXPECT_FALSE(pane->laserRow()->isVisibleTo(pane->view())) << "DVD-Video has no laser choice";

    pane->setReplicaDiscSize(1);
    pane->setLayerOption(1);
    pane->setDiscLaserType(0);
    EXPECT_EQ(disc.getDiskMedia(), 5u);
    EXPECT_EQ(pane->discSizeText()->text(), QStringLiteral("8.54 Gigabytes"));
    pane->setDiscLaserType(1);
    EXPECT_EQ(disc.getDiskMedia(), 9u);
    EXPECT_EQ(pane->discSizeText()->text(), QStringLiteral("30 Gigabytes"));
    pane->setReplicaDiscSize(0);
    EXPECT_EQ(disc.getDiskMedia(), 7u);

    // Codes no row gives keep the laser the pane showed.
    disc.setDiskMedia(2);
    EXPECT_EQ(pane->laserType(), 1);
    EXPECT_EQ(pane->discSizeText()->text(), QStringLiteral("2.6 Gigabytes"));

    // The seamless box: only dual layer with opposite track path; a cancelled warning writes nothing.
    pane->setTrackPathDirection(0);
    EXPECT_TRUE(pane->seamlessCheckbox()->isEnabled());
    panels->answers = {1};
    pane->seamlessCheckbox()->click();
    EXPECT_FALSE(disc.getDiskSeamlessLayerBreak());
    EXPECT_FALSE(pane->seamlessCheckbox()->isChecked());
    pane->setTrackPathDirection(1);
    EXPECT_FALSE(pane->seamlessCheckbox()->isEnabled());

    // A one-sided disc that stores side B: shown as side A, disabled, and the disc is left alone.
    disc.setNumberOfDiskSides(1);
    disc.setDiskSide(1);
    int writes = 0;
    MethodsFromInterfaceLayer(*project).addDVDObserver(
        observers, [&](const Platform::Notification&) { ++writes; }, 4, diskID);
    pane->refreshAllControls();
    select(track);
    select(diskID);
    EXPECT_TRUE(pane->discSideMatrix()->button(0)->isChecked());
    EXPECT_FALSE(pane->discSideMatrix()->button(1)->isEnabled());
    EXPECT_EQ(disc.getDiskSide(), 1u) << "showing the pane changes nothing";
    EXPECT_EQ(writes, 0) << "no property of the disc was written";
    MethodsFromInterfaceLayer(*project).removeDVDObserver(observers, 4, diskID);
    // Choosing one side stores side A with it.
    pane->setNumberOfSides(2);
    pane->setNumberOfSides(1);
    EXPECT_EQ(disc.getDiskSide(), 0u);

    disc.setDVDStandardVersion(2);
    drain();
    EXPECT_TRUE(pane->laserRow()->isVisibleTo(pane->view())) << "the laser row comes back without reopening";
}

TEST_F(InspectorTest, ABuildWritesTheMediaThePaneChoseIntoTheLayoutFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xxd")).isEmpty())
        GTEST_SKIP() << "xxd is not installed";
    DVDDiskInterface(*project).setDiskName(QStringLiteral("Disc"));
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path(QStringLiteral("movie.m2v"))));
    select(diskID);
    VEZIInspectorProjectViewReplicationModule* pane = replicationPane();
    ASSERT_NE(pane, nullptr);
    // Builds into a folder of its own and answers the layout file as xxd dumps it.
    const auto buildAndDump = [&](const QString& folder) {
        const QString target = path(folder);
        EXPECT_TRUE(QDir().mkpath(target));
        panels->filePanelResults.push_back({{target}, target});
        VEZIBuildCommands(*document).build();
        const QString layout = target + QStringLiteral("/VIDEO_TS/Disc.layout");
        EXPECT_TRUE(QFileInfo(layout).isFile()) << panels->titles().join(u'|').toStdString();
        CompilerTest::expectSoundDiscStructure(target);
        QProcess xxd;
        xxd.start(QStringLiteral("xxd"), {QStringLiteral("-p"), QStringLiteral("-c"), QStringLiteral("100000"), layout});
        EXPECT_TRUE(xxd.waitForFinished(30000));
        return QByteArray::fromHex(xxd.readAllStandardOutput().trimmed());
    };
    pane->setReplicaDiscSize(1);
    pane->setLayerOption(1);
    pane->setDiscLaserType(0);
    const QByteArray dual = buildAndDump(QStringLiteral("dual"));
    EXPECT_TRUE(dual.contains("8_5G")) << "the four characters big-endian, as xxd shows them";
    EXPECT_TRUE(dual.contains("12CM"));
    EXPECT_FALSE(dual.contains("G5_8")) << "not in host order";
    pane->setDiscLaserType(1);
    const QByteArray hd = buildAndDump(QStringLiteral("hd"));
    EXPECT_TRUE(hd.contains("30_G"));
}

TEST_F(InspectorTest, TheDiscTabTornOffByDoubleClickTakesALayerChangeByMouseThatUndoTakesBack)
{
    inspector->showWindow();
    select(diskID);
    QWidget* main = mainView()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QTabBar* tabs = mainView()->tabView()->tabBar();
    ASSERT_TRUE(tabs->isVisible());
    int replicationTab = 0;
    while (replicationTab < tabs->count() && tabs->tabText(replicationTab) != QStringLiteral("Disc/Volume"))
        ++replicationTab;
    ASSERT_LT(replicationTab, tabs->count());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(replicationTab).center());
    drain();
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(replicationTab).center());
    drain();
    VEZIInspectorBaseViewModule* torn = inspector->getSubCategoryViewModule(2);
    ASSERT_NE(torn, nullptr);
    QWidget* tornWindow = torn->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tornWindow));
    EXPECT_EQ(tornWindow->pos(), main->frameGeometry().topLeft() + QPoint(40, 40));
    VEZIInspectorProjectViewReplicationModule* pane = replicationPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getBaseViewModule(), torn);
    EXPECT_EQ(pane->oid(), diskID);

    DVDDiskInterface disc(*project);
    ASSERT_EQ(disc.getDiskLayerType(), 0u);
    const uint32_t media = disc.getDiskMedia();
    const std::optional<uint32_t> dualMedia = VEZIInspectorProjectViewReplicationModule::mediaCodeFor(
        disc.getDiscPhysicalSize(), 1, uint32_t(pane->laserType()));
    ASSERT_TRUE(dualMedia);
    QAbstractButton* dual = pane->layerOptionsMatrix()->button(1);
    ASSERT_TRUE(dual->isVisible());
    QTest::mouseClick(dual, Qt::LeftButton, {}, dual->rect().center());
    drain();
    EXPECT_EQ(disc.getDiskLayerType(), 1u);
    EXPECT_EQ(disc.getDiskMedia(), *dualMedia) << "the media code follows";
    EXPECT_TRUE(dual->isChecked());
    EXPECT_TRUE(pane->trackPathDirectionMatrix()->button(0)->isEnabled());

    // The screenshot: the main inspector and the torn-off tab side by side.
    const QPixmap left = main->grab();
    const QPixmap right = tornWindow->grab();
    QImage shot(left.width() + right.width() + 10, std::max(left.height(), right.height()), QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width() + 10, 0, right);
    painter.end();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/inspector-tear-off.png")));

    // Edit > Undo from the torn-off window takes the one step back.
    ASSERT_TRUE(torn->windowController()->sendAction(QStringLiteral("undo:")));
    drain();
    EXPECT_EQ(disc.getDiskLayerType(), 0u);
    EXPECT_EQ(disc.getDiskMedia(), media);
    EXPECT_TRUE(pane->layerOptionsMatrix()->button(0)->isChecked());
    EXPECT_FALSE(pane->trackPathDirectionMatrix()->button(0)->isEnabled());
}

TEST(InspectorCells, TheImageKeepsTheTextAsideAndThemeStatesFollowTheCell)
{
    ImageAndTextCell cell;
    QPixmap image(16, 10);
    image.fill(Qt::red);
    const QRectF frame(10, 20, 200, 18);
    EXPECT_EQ(cell.textRect(frame).x(), 13) << "no image: 3 points in";
    cell.setImage(image);
    EXPECT_EQ(cell.textRect(frame).x(), 10 + 19);
    EXPECT_EQ(cell.textRect(frame).width(), 200 - 19);
    EXPECT_EQ(cell._imageRectForCellRect(frame, true), QRectF(13, 38, 16, 18)) << "the bottom edge, flipped";
    EXPECT_EQ(cell._imageRectForCellRect(frame, false), QRectF(13, 20, 16, 18)) << "the bottom edge, unflipped";
    EXPECT_EQ(cell.imageDrawRect(frame), QRectF(13, 28, 16, 10)) << "a low image stands on the row's bottom";

    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Movie")));
    QStyleOptionViewItem option;
    option.rect = frame.toRect();
    ImageAndTextCell plain;
    EXPECT_EQ(cell.sizeHint(option, model.index(0, 0)).width(), plain.sizeHint(option, model.index(0, 0)).width() + 16);
    cell.setImage(cell.image());
    EXPECT_FALSE(cell.image().isNull()) << "setting the same image keeps it";

    // Drawn into a row: red stands where the image goes, and nowhere left of it.
    QImage row(220, 40, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::white);
    QPainter painter(&row);
    option.backgroundBrush = Qt::NoBrush;
    cell.paint(&painter, option, model.index(0, 0));
    painter.end();
    EXPECT_EQ(row.pixelColor(15, 33), QColor(Qt::red));
    EXPECT_NE(row.pixelColor(11, 33), QColor(Qt::red));
    EXPECT_NE(row.pixelColor(15, 25), QColor(Qt::red)) << "above the image";

    using QAVAdditions::themeState;
    EXPECT_EQ(themeState(true, true), 2);
    EXPECT_EQ(themeState(true, false), 2) << "highlighting wins over disabling";
    EXPECT_EQ(themeState(false, false), 4);
    EXPECT_EQ(themeState(false, true), 0);
    QStyleOption pressed;
    pressed.state = QStyle::State_Sunken;
    EXPECT_EQ(themeState(pressed), 2);
}

TEST(InspectorTheme, TheInterfaceThemeAnswersItsImagesElementsCursorsAndColours)
{
    for (int index : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 24, 26, 27, 28, 29, 31, 33})
        EXPECT_EQ(KestraneTheme::image(KestraneTheme::kOutlineImages, index).size(), QSize(16, 16)) << index;
    EXPECT_TRUE(KestraneTheme::image(KestraneTheme::kOutlineImages, 7).isNull());
    const QImage normal = KestraneTheme::image(KestraneTheme::kOutlineImages, 12).toImage();
    const QImage disabled = KestraneTheme::image(Glaze::Theme::withState(KestraneTheme::kOutlineImages, 4), 12).toImage();
    EXPECT_LT(qAlpha(disabled.pixel(8, 10)), qAlpha(normal.pixel(8, 10))) << "the disabled state is faded";

    QImage canvas(60, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    EXPECT_TRUE(KestraneTheme::drawNinePart(p, QRectF(0, 0, 60, 20), KestraneTheme::kClip, 2));
    EXPECT_FALSE(KestraneTheme::drawNinePart(p, QRectF(0, 0, 60, 20), KestraneTheme::kClip, 9));
    p.end();
    EXPECT_EQ(qAlpha(canvas.pixel(30, 10)), 255) << "the middle stretches across";
    EXPECT_NE(KestraneTheme::pattern(KestraneTheme::kRowPattern).style(), Qt::NoBrush);
    EXPECT_EQ(KestraneTheme::cursor(KestraneTheme::kResizeRightCursor).shape(), Qt::BitmapCursor);
    EXPECT_TRUE(KestraneTheme::color(QStringLiteral("grid")).isValid());
}

} // namespace
