// The disc's limits where the author passes them in the program's window: Project > Add Track, Add
// Slideshow and Add Story on a disc that holds 99 titles already, and the outline's Add Video Title Set
// button on a disc of 99 title sets, add nothing, and the window says which limit.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "VEZIProjectDocument.h"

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
