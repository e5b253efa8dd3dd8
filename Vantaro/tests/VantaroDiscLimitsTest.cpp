// The disc's limits where the author passes them in the program's window: Project > Add Track, Add
// Slideshow and Add Story on a disc that holds 99 titles already, the outline's Add Video Title Set
// button on a disc of 99 title sets, and Project > Add Menu and Add Script on a DVD-Video disc whose
// jumps reach no further menu or script, add nothing, and the window says which limit; so does
// Project > Add to Selected Menu > Submenu with Button on a full menu, whose new buttons spread over it.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "Commands/VEZIDocumentCommands.h"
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

#include <functional>

namespace {

class ProgramDiscLimitsTest : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }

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
        programRunUntilIdle();
    }
    // Project > Add Menu or Add Script as the program's own command that the item runs, chosen
    // until the disc holds that many, in one turn of the event loop: the window's views answer
    // every change as they do a click's (each new menu its tile in the graph, its row in the
    // outline), once at the end of the turn where they coalesce them. Only the last items before
    // the limit need the mouse (chooseWithTheMouse): what the limit test asks of the window is
    // that the item still adds there, refuses the one past it and says why.
    void addThroughTheCommand(void (VEZIDocumentCommands::*add)(), const std::function<uint32_t()>& held, uint32_t count)
    {
        VEZIDocumentCommands commands(*document, workspace);
        while (held() < count) {
            const uint32_t before = held();
            (commands.*add)();
            ASSERT_EQ(held(), before + 1) << alertsShown().join(u'\n').toStdString();
        }
        programRunUntilIdle();
        ASSERT_TRUE(alertsShown().isEmpty());
    }
    // Opens the menu from the menu bar and chooses the item with the real mouse (xdotool through
    // the X server), as the author does.
    void chooseWithTheMouse(const QString& menuTitle, const QString& itemPrefix)
    {
        QMenu* menu = menuTitled(menuTitle);
        ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
        QMenuBar* bar = window->menuBar();
        const QPoint title = bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(programXdotool({"mousemove", QString::number(title.x()), QString::number(title.y()), "click", "1"}));
        ASSERT_TRUE(programWaitFor([menu] { return menu->isVisible(); }));
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && QString(action->text()).remove(u'&').startsWith(itemPrefix))
                item = action;
        ASSERT_NE(item, nullptr) << itemPrefix.toStdString();
        ASSERT_TRUE(item->isEnabled());
        bool chosen = false;
        const QMetaObject::Connection watch = QObject::connect(item, &QAction::triggered, [&chosen] { chosen = true; });
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
        const bool clicked = programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        const bool done = programWaitFor([&] { return chosen && !menu->isVisible(); });
        QObject::disconnect(watch);
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(done) << "the click chose " << itemPrefix.toStdString();
        programRunUntilIdle();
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

// The long cases in suites of their own, which ctest runs in parallel: each adds a thousand items and more.
class ProgramDiscLimitsMenus : public ProgramDiscLimitsTest {};
class ProgramDiscLimitsScripts : public ProgramDiscLimitsTest {};
class ProgramDiscLimitsSubmenus : public ProgramDiscLimitsTest {};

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
    programRunUntilIdle();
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
    programRunUntilIdle();
    QToolButton* add = window->findChild<QToolButton*>(QStringLiteral("addVTSButton"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(programWaitFor([add] { return add->isVisible(); }));
    ASSERT_TRUE(add->isEnabled()) << "the button says why when it is clicked";
    QTest::mouseClick(add, Qt::LeftButton);
    programRunUntilIdle();
    const QStringList said = alertsShown();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("A disc holds at most 99 video title sets."))) << said.front().toStdString();
    EXPECT_EQ(sets.numVideoTitleSets(), 99u);
}

TEST_F(ProgramDiscLimitsMenus, AMenuPastTheJumpsReachIsRefusedAndTheWindowSaysWhy)
{
    DVDDiskInterface disc(*document->project());
    const std::function<uint32_t()> menus = [&] { return disc.getNumDiskMenus(); };
    ASSERT_NO_FATAL_FAILURE(addThroughTheCommand(&VEZIDocumentCommands::addMenu, menus, DVDMenuArray::kMaxMenusDVDVideo - 2));
    // The last two with the mouse, then the one past the limit.
    for (uint32_t held : {1534u, 1535u}) {
        ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(QStringLiteral("Project"), QStringLiteral("Add Menu")));
        ASSERT_EQ(disc.getNumDiskMenus(), held) << alertsShown().join(u'\n').toStdString();
        ASSERT_TRUE(alertsShown().isEmpty());
    }
    ASSERT_EQ(disc.getNumDiskMenus(), 1535u);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(QStringLiteral("Project"), QStringLiteral("Add Menu")));
    const QStringList said = alertsShown();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.front().contains(
        QStringLiteral("A DVD-Video disc holds at most 1535 menus: its jumps reach no menu past them.")))
        << said.front().toStdString();
    EXPECT_EQ(disc.getNumDiskMenus(), 1535u);
}

TEST_F(ProgramDiscLimitsScripts, AScriptPastTheJumpsReachIsRefusedAndTheWindowSaysWhy)
{
    DVDDiskInterface disc(*document->project());
    const std::function<uint32_t()> scripts = [&] { return disc.getNumDiskScripts(); };
    ASSERT_NO_FATAL_FAILURE(
        addThroughTheCommand(&VEZIDocumentCommands::addScript, scripts, DVDScriptArray::kMaxScriptsDVDVideo - 2));
    for (uint32_t held : {2030u, 2031u}) {
        ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(QStringLiteral("Project"), QStringLiteral("Add Script")));
        ASSERT_EQ(disc.getNumDiskScripts(), held) << alertsShown().join(u'\n').toStdString();
        ASSERT_TRUE(alertsShown().isEmpty());
    }
    ASSERT_EQ(disc.getNumDiskScripts(), 2031u);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(QStringLiteral("Project"), QStringLiteral("Add Script")));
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
TEST_F(ProgramDiscLimitsSubmenus, SubmenuButtonsSpreadOverTheMenuAndTheOnePastTheLimitIsRefusedWithAReason)
{
    VEZIProject* project = document->project();
    DVDDiskInterface disc(*project);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    ASSERT_GE(disc.getNumDiskMenus(), 1u);
    const DVDOID menu = disc.getDiskMenuID(0);
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    programRunUntilIdle();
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
        ASSERT_TRUE(programWaitFor([&] { return add->isEnabled(); })) << "before button " << i + 1;
        add->trigger();
        if (i < limit)
            ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(menu) == i + 1; }))
                << alertsShown().join(u'\n').toStdString();
        else
            ASSERT_TRUE(programWaitFor([&] { return !panels->alerts.empty(); })) << "the button past the limit is refused";
    }
    programRunUntilIdle();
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
