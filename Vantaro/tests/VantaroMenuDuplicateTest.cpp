// A menu duplicated in the program's window as the author does it: the menu clicked in the project
// outline and Ctrl+D (Edit > Duplicate) pressed through the window system's own events (xdotool). The
// copy's default button is the copy's own button at the original's place, not the original's button;
// Ctrl+Z takes the copy away and leaves the original as it was; Ctrl+Shift+Z brings the copy back the
// same, and the project saved and opened again keeps both menus' default buttons.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "VEZIProjectDocument.h"

#include <QMainWindow>
#include <QTest>

#include <vector>

namespace {

class ProgramMenuDuplicate : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }

    std::vector<DVDOID> menus() const
    {
        DVDDiskInterface disc(*document->project());
        std::vector<DVDOID> all;
        for (uint32_t i = 0; i < disc.getNumDiskMenus(); ++i)
            all.push_back(disc.getDiskMenuID(i));
        return all;
    }
    std::vector<DVDOID> buttonsOf(DVDOID menu) const
    {
        DVDMenuInterface interface(*document->project());
        std::vector<DVDOID> all;
        for (uint32_t i = 0; i < interface.getNumMenuDVDButtons(menu); ++i)
            all.push_back(interface.getMenuDVDButtonID(menu, i));
        return all;
    }
    DVDOID defaultOf(DVDOID menu) const { return DVDMenuInterface(*document->project()).getMenuDefaultButton(menu); }
    // Each menu's default button is its own second button.
    void expectEachDefaultIsItsOwnSecondButton(const char* when) const
    {
        for (const DVDOID menu : menus()) {
            const std::vector<DVDOID> buttons = buttonsOf(menu);
            ASSERT_EQ(buttons.size(), 3u) << when;
            EXPECT_EQ(defaultOf(menu), buttons[1]) << when;
        }
    }
};

} // namespace

TEST_F(ProgramMenuDuplicate, ACopiedMenusDefaultButtonIsItsOwnButtonAtTheSamePlace)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface interface(project);
    ASSERT_EQ(menus().size(), 1u) << "a new project has its menu";
    const DVDOID menu = menus().front();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(isValidOID(interface.newMenuButton(menu, -1)));
    const DVDOID second = buttonsOf(menu).at(1);
    interface.setMenuDefaultButton(menu, second);
    programRunUntilIdle();
    ASSERT_EQ(defaultOf(menu), second);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
    ASSERT_TRUE(programXdotool({"key", "ctrl+d"}));
    ASSERT_TRUE(programWaitFor([&] { return menus().size() == 2; })) << "Ctrl+D made a copy of the menu";
    programRunUntilIdle();
    const DVDOID copy = menus().back();
    ASSERT_NE(copy, menu);
    const std::vector<DVDOID> copied = buttonsOf(copy);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(defaultOf(copy), copied[1]) << "the copy's own second button";
    EXPECT_NE(defaultOf(copy), second) << "not the original's button";
    EXPECT_EQ(defaultOf(menu), second) << "the original keeps its own";

    ASSERT_TRUE(programXdotool({"key", "ctrl+z"}));
    ASSERT_TRUE(programWaitFor([&] { return menus().size() == 1; })) << "Ctrl+Z took the copy away";
    programRunUntilIdle();
    EXPECT_EQ(menus().front(), menu);
    EXPECT_EQ(project.getObjectByID(copy), nullptr);
    EXPECT_EQ(defaultOf(menu), second);
    EXPECT_EQ(buttonsOf(menu).size(), 3u);

    ASSERT_TRUE(programXdotool({"key", "ctrl+shift+z"}));
    ASSERT_TRUE(programWaitFor([&] { return menus().size() == 2; })) << "Ctrl+Shift+Z brought the copy back";
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(expectEachDefaultIsItsOwnSecondButton("redone"));

    panels->savePath = home.filePath(QStringLiteral("Copied Menu.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    programRunUntilIdle();
    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    programRunUntilIdle();
    ASSERT_EQ(menus().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(expectEachDefaultIsItsOwnSecondButton("reopened"));
    EXPECT_NE(defaultOf(menus()[0]), defaultOf(menus()[1]));
}
