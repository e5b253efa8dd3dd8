// The disc's limits where the author passes them in the program's window: Project > Add Track, Add
// Slideshow and Add Story on a disc that holds 99 titles already, the outline's Add Video Title Set
// button on a disc of 99 title sets, and Project > Add Menu and Add Script on a DVD-Video disc whose
// jumps reach no further menu or script, add nothing, and the window says which limit; so does
// Project > Add to Selected Menu > Submenu with Button on a full menu, whose new buttons spread over it.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "Runtime/MainThread.h"
#include "VEZIDocumentController.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace {

class ProgramDiscLimitsTest : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }

    QMenu* menuTitled(const QString& title) const
    {
        for (QMenu* menu : delegate->mainMenus())
            if (QString(menu->title()).remove(u'&') == title)
                return menu;
        return nullptr;
    }
    // Opens the menu from the menu bar and chooses the item with the mouse, as the author does.
    void choose(const QString& menuTitle, const QString& itemPrefix)
    {
        QMenu* menu = menuTitled(menuTitle);
        ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(programWaitFor([menu] { return menu->isVisible(); }));
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && QString(action->text()).remove(u'&').startsWith(itemPrefix))
                item = action;
        ASSERT_NE(item, nullptr) << itemPrefix.toStdString();
        ASSERT_TRUE(item->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        programRunLoop();
    }
    // A DVD-Video project of that many menus and scripts, made without a window (where each new item
    // would be laid out again in every view), saved and opened in the program's window.
    void openProjectWith(uint32_t menus, uint32_t scripts)
    {
        QString bundle;
        {
            std::shared_ptr<DVDProject> made = DVDProject::createProject();
            made->createNewEmptyDisk();
            ASSERT_EQ(made->getDisk()->getDVDStandardVersion(), 1);
            DVDDiskInterface disc(*made);
            while (disc.getNumDiskMenus() < menus) {
                const DVDOID menu = disc.createMenu();
                ASSERT_TRUE(isValidOID(menu)) << disc.getNumDiskMenus();
                disc.addCreatedMenu(menu, ~0u);
            }
            while (disc.getNumDiskScripts() < scripts)
                ASSERT_TRUE(isValidOID(disc.newScript(~0u))) << disc.getNumDiskScripts();
            Platform::EndOfTurnQueue::instance().drain();
            DVDProjectStore store(*made);
            ASSERT_TRUE(store.saveProjectData(home.filePath(QStringLiteral("Reach"))));
            bundle = store.getPath();
        }
        VEZIProjectDocument* opened =
            VEZIDocumentController::sharedDocumentController().openDocumentWithContentsOfFile(bundle, true);
        ASSERT_NE(opened, nullptr) << alertsShown().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(adopt(opened));
        alertsShown();
    }
    // The alerts the program showed since the last look (the test's panels answer them as a person would).
    QStringList alertsShown()
    {
        QStringList texts;
        for (const VEZIAlert& alert : panels->alerts)
            texts << alert.title + QStringLiteral(": ") + alert.message;
        panels->alerts.clear();
        return texts;
    }
};

} // namespace

TEST_F(ProgramDiscLimitsTest, AHundredthTitleIsRefusedAndTheWindowSaysWhy)
{
    VEZIProject* project = document->project();
    DVDDiskInterface disc(*project);
    DVDTrackInterface tracks(*project);
    // The new project's track and 98 more: 99 titles.
    while (tracks.getNumDiskTracks() < 99) {
        const DVDOID track = tracks.createTrack();
        ASSERT_TRUE(isValidOID(track));
        tracks.createEmptyStreamsForTrack(track);
        tracks.addCreatedTrack(track, ~0u);
    }
    programRunLoop();
    ASSERT_EQ(tracks.getNumDiskTracks(), 99u);

    for (const char* item : {"Add Track", "Add Slideshow", "Add Story"}) {
        SCOPED_TRACE(item);
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Project"), QString::fromLatin1(item)));
        const QStringList said = alertsShown();
        ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.front().contains(QStringLiteral("A disc holds at most 99 tracks, stories and slideshows together.")))
            << said.front().toStdString();
        EXPECT_EQ(tracks.getNumDiskTracks(), 99u);
        EXPECT_EQ(disc.getNumDiskSlideShows(), 0u);
        EXPECT_EQ(tracks.getNumTrackStories(tracks.getDiskTrackID(0)), 0u);
    }
}

TEST_F(ProgramDiscLimitsTest, AHundredthTitleSetIsRefusedAndTheWindowSaysWhy)
{
    VEZIProject* project = document->project();
    DVDVideoTitleSetInterface sets(*project);
    while (sets.numVideoTitleSets() < 99)
        ASSERT_TRUE(isValidOID(sets.createVideoTitleSet()));
    programRunLoop();
    QToolButton* add = window->findChild<QToolButton*>(QStringLiteral("addVTSButton"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(programWaitFor([add] { return add->isVisible(); }));
    ASSERT_TRUE(add->isEnabled()) << "the button says why when it is clicked";
    QTest::mouseClick(add, Qt::LeftButton);
    programRunLoop();
    const QStringList said = alertsShown();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("A disc holds at most 99 video title sets."))) << said.front().toStdString();
    EXPECT_EQ(sets.numVideoTitleSets(), 99u);
}

TEST_F(ProgramDiscLimitsTest, AMenuPastTheJumpsReachIsRefusedAndTheWindowSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(openProjectWith(DVDMenuArray::kMaxMenusDVDVideo, 0));
    DVDDiskInterface disc(*document->project());
    ASSERT_EQ(disc.getNumDiskMenus(), 1535u);
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Project"), QStringLiteral("Add Menu")));
    const QStringList said = alertsShown();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.front().contains(
        QStringLiteral("A DVD-Video disc holds at most 1535 menus: its jumps reach no menu past them.")))
        << said.front().toStdString();
    EXPECT_EQ(disc.getNumDiskMenus(), 1535u);
}

TEST_F(ProgramDiscLimitsTest, AScriptPastTheJumpsReachIsRefusedAndTheWindowSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(openProjectWith(0, DVDScriptArray::kMaxScriptsDVDVideo));
    DVDDiskInterface disc(*document->project());
    ASSERT_EQ(disc.getNumDiskScripts(), 2031u);
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Project"), QStringLiteral("Add Script")));
    const QStringList said = alertsShown();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.front().contains(
        QStringLiteral("A DVD-Video disc holds at most 2031 scripts: its jumps reach no script past them.")))
        << said.front().toStdString();
    EXPECT_EQ(disc.getNumDiskScripts(), 2031u);
}

// Project > Add to Selected Menu > Submenu with Button until the menu is full: the new buttons cascade
// from the menu's centre, and where the cascade meets the menu's edge the next one starts a new run at
// a free place, all inside the menu and never two on one spot; the button past the menu's limit is
// refused with an alert that says why, and no submenu comes without it.
TEST_F(ProgramDiscLimitsTest, SubmenuButtonsSpreadOverTheMenuAndTheOnePastTheLimitIsRefusedWithAReason)
{
    VEZIProject* project = document->project();
    DVDDiskInterface disc(*project);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    ASSERT_GE(disc.getNumDiskMenus(), 1u);
    const DVDOID menu = disc.getDiskMenuID(0);
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    programRunLoop();
    QAction* add = nullptr;
    for (QAction* item : delegate->allMenuItems())
        if (NorvActionName(item) == QLatin1String("addSubmenuWithMenuButton:"))
            add = item;
    ASSERT_NE(add, nullptr);
    const DVDMenuSpecPtr format = menus.getMenuSpec(menu);
    ASSERT_TRUE(format);
    const uint32_t limit = format->maxButtonCount();
    ASSERT_GT(limit, 20u);
    const uint32_t first = menus.getNumMenuDVDButtons(menu);
    ASSERT_EQ(first, 0u);
    const uint32_t menusBefore = disc.getNumDiskMenus();
    for (uint32_t i = 0; i <= limit; ++i) {
        ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
        programRunLoop();
        ASSERT_TRUE(add->isEnabled()) << "before button " << i + 1;
        add->trigger();
        programRunLoop();
        if (i < limit)
            ASSERT_EQ(menus.getNumMenuDVDButtons(menu), i + 1) << alertsShown().join(u'\n').toStdString();
    }
    const QStringList said = alertsShown();
    EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.join(u'\n').contains(QStringLiteral("holds at most %1 buttons").arg(limit)))
        << said.join(u'\n').toStdString();
    EXPECT_EQ(menus.getNumMenuDVDButtons(menu), limit);
    EXPECT_EQ(disc.getNumDiskMenus(), menusBefore + limit) << "no submenu without its button";

    const QRectF whole(0, 0, format->width(), format->height());
    const float dx = VEZIMenuEditorModule::_scaledSDHorizontalPixels(10, *format->resolutionSpec());
    const float dy = VEZIMenuEditorModule::_scaledSDVerticalPixels(10, *format->resolutionSpec());
    std::vector<QRectF> placed;
    for (uint32_t i = 0; i < limit; ++i) {
        const QRectF at = buttons.getButtonBounds(menus.getMenuDVDButtonID(menu, i));
        const std::string where = QStringLiteral("button %1 at (%2, %3)").arg(i + 1).arg(at.x()).arg(at.y()).toStdString();
        EXPECT_TRUE(whole.contains(at)) << where << " inside the menu";
        // Either one cascade step on from an earlier button, or on a place none of the earlier ones covers.
        const bool cascades = std::any_of(placed.begin(), placed.end(), [&](const QRectF& p) {
            return std::abs(at.x() - p.x() - dx) < 0.5 && std::abs(at.y() - p.y() - dy) < 0.5;
        });
        const bool free = std::none_of(placed.begin(), placed.end(), [&](const QRectF& p) { return p.intersects(at); });
        EXPECT_TRUE(cascades || free) << where;
        for (size_t j = 0; j < placed.size(); ++j)
            EXPECT_FALSE(std::abs(at.x() - placed[j].x()) < 0.5 && std::abs(at.y() - placed[j].y()) < 0.5)
                << where << " on button " << j + 1;
        placed.push_back(at);
    }
}
