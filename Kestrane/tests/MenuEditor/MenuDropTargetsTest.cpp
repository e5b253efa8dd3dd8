// The menu drop target manager's answer to a proposed drop, over every drag type, for a standard menu,
// its button, text object and drop zone, and a layered menu and its button.
#include "../WorkspaceTestSupport.h"

#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Utilities/VEZIMenuDropTargetManager.h"

namespace {

class MenuDropTargetsTest : public WorkspaceFixture {};

} // namespace

TEST_F(MenuDropTargetsTest, EachKindOfTargetTakesItsOwnDragTypes)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.newMenu(~0u);
    const DVDOID button = menus.newMenuButton(menu, -1);
    const DVDOID text = menus.newMenuTextObject(menu, -1);
    const DVDOID zone = menus.newMenuDropZone(menu, -1);
    ASSERT_TRUE(isValidOID(menu) && isValidOID(button) && isValidOID(text) && isValidOID(zone));
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);

    const std::vector<int32_t> layered{1, 3, 5, 6, 8, 10, 12, 17, 25, 26, 28};
    const auto in = [](const std::vector<int32_t>& set, int32_t t) { return std::find(set.begin(), set.end(), t) != set.end(); };
    for (int32_t t = 0; t <= 33; ++t) {
        SCOPED_TRACE(t);
        const auto takes = [&](DVDOID target, bool isLayered) { return manager->validateDrop(t, target, isLayered) != 0; };
        EXPECT_EQ(takes(menu, false), t != 0) << "a standard menu takes every drag";
        EXPECT_EQ(takes(menu, true), in(layered, t)) << "a layered menu takes the layered set";
        EXPECT_EQ(takes(button, true), in(layered, t)) << "so does a layered button";
        EXPECT_EQ(takes(text, false), t == 23) << "a text object takes only text styles";
        EXPECT_EQ(takes(zone, false), in({1, 3, 4, 5, 24}, t)) << "a drop zone";
        EXPECT_EQ(takes(button, false), t != 0 && !in({9, 11, 16, 21, 24}, t)) << "a standard button";
    }
    // Anything but a menu or one of its objects takes nothing.
    EXPECT_EQ(manager->validateDrop(3, DVDDiskInterface(project).getDiskID(), false), 0);
    EXPECT_EQ(manager->validateDrop(3, 0, false), 0);
}
