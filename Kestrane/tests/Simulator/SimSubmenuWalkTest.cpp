// Menus three deep, walked by the libdvdnav player on the built disc and by the simulator with the
// same keys: the navigation disc's menu leads to a submenu, whose button leads to a sub-submenu;
// each submenu has a button back to its parent and one to the top, and the return key goes up one
// level. Each menu starts on a button of its own number (the top menu on 1, the submenu on 2, the
// sub-submenu on 3), so a landing's highlighted button says which menu was reached.
#include "SimWalkSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "DataObjects/adapter/DVDMenuInterface.h"

using namespace NavMenuFixture;

#ifdef SOLVANE_DVDNAV_PLAY
namespace {

using namespace sim_walk;

// The navigation disc with its sixth button leading to a submenu of two buttons (1 back to the top
// menu, 2 on to the sub-submenu; it starts on 2) and a sub-submenu of three (1 to the top menu, 2 back
// to the submenu, 3 title 1; it starts on 3). The submenus' go-up targets are their parents.
struct NestedMenusDisc : NavMenuDisc {
    NestedMenusDisc()
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        DVDMenuInterface menus(p);
        DVDButtonInterface buttonOf(p);
        const auto makeMenu = [&](int count) {
            const DVDOID made = disc.newMenu(~0u);
            endTurn();
            std::vector<DVDOID> own;
            for (int i = 0; i < count; ++i) {
                own.push_back(menus.newMenuButton(made, -1));
                endTurn();
                buttonOf.setButtonRect(own.back(), QRectF(buttonBox(i)));
            }
            menus.setMenuVideoAssetID(made, background, 0);
            menus.setMenuSubpictureAssetID(made, overlay, 0);
            menus.setMenuDefaultButton(made, own.back());
            endTurn();
            return std::pair{made, own};
        };
        std::tie(submenu, subButtons) = makeMenu(2);
        std::tie(subSubmenu, subSubButtons) = makeMenu(3);
        buttonOf.setButtonTarget(buttons[5], submenu);
        buttonOf.setButtonTarget(subButtons[0], menu);
        buttonOf.setButtonTarget(subButtons[1], subSubmenu);
        buttonOf.setButtonTarget(subSubButtons[0], menu);
        buttonOf.setButtonTarget(subSubButtons[1], submenu);
        buttonOf.setButtonTarget(subSubButtons[2], tracks[0]);
        menus.setMenuGoUpTarget(submenu, menu);
        menus.setMenuGoUpTarget(subSubmenu, submenu);
        endTurn();
    }
    DVDOID submenu = 0, subSubmenu = 0;
    std::vector<DVDOID> subButtons, subSubButtons;
};

class SimSubmenuWalk : public CompilerTest::LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!CompilerTest::hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
    }
};

// The menus a transcript landed in, by the button each started on, and the titles it played.
QStringList landings(const QStringList& transcript)
{
    QStringList out;
    for (int i = 0; i < transcript.size(); ++i) {
        const QString& line = transcript[i];
        if (line.startsWith(QLatin1String("landed domain=VTS ")))
            out << line.section(QLatin1Char(' '), 2, 2); // title=N
        else if (line.startsWith(QLatin1String("landed domain=")) && i + 1 < transcript.size() &&
                 transcript[i + 1].startsWith(QLatin1String("highlight ")))
            out << QStringLiteral("menu ") + transcript[i + 1].section(QLatin1Char('='), 1);
        else if (line == QLatin1String("stop"))
            out << line;
    }
    return out;
}

} // namespace

TEST_F(SimSubmenuWalk, ThreeLevelsOfMenusReachEveryTargetAndComeBack)
{
    NestedMenusDisc disc;
    QTemporaryDir target;
    const uint32_t status = buildDisc(disc.f.project, target.path());
    ASSERT_EQ(status, 0u) << buildLog().toStdString();
    const struct {
        const char* keys;
        QStringList landed; // the top menu, the submenu and the sub-submenu start on buttons 1, 2 and 3
    } walks[] = {
        // Down to the sub-submenu, back to the submenu by its button, back to the top by the submenu's.
        {"activate:6,activate:2,activate:2,activate:1", {"menu 1", "menu 2", "menu 3", "menu 2", "menu 1"}},
        // From the sub-submenu straight to the top menu, and to the title from there.
        {"activate:6,activate:2,activate:1,activate:6,activate:2,activate:3",
         {"menu 1", "menu 2", "menu 3", "menu 1", "menu 2", "menu 3", "title=1"}},
        // The return key goes up one level at a time.
        {"activate:6,activate:2,goup,goup", {"menu 1", "menu 2", "menu 3", "menu 2", "menu 1"}},
        // The title played from the sub-submenu ends in the top menu, and the menu key leads there too.
        {"activate:6,activate:2,activate:3,end,activate:6,activate:2,activate:3,menu",
         {"menu 1", "menu 2", "menu 3", "title=1", "menu 1", "menu 2", "menu 3", "title=1", "menu 1"}},
    };
    QStringList keyLists;
    for (const auto& walk : walks)
        keyLists << QString::fromLatin1(walk.keys);
    const QList<QStringList> real = compareWalks(disc.f.project, target.path(), keyLists);
    ASSERT_EQ(real.size(), int(std::size(walks)));
    for (size_t i = 0; i < std::size(walks); ++i)
        EXPECT_EQ(landings(real[int(i)]), walks[i].landed) << walks[i].keys << "\n" << real[int(i)].join('\n').toStdString();
}
#endif
