// The model's answers about links, asked of the fixture project: the links each kind of object
// lists with their scoped names and values, what a selection lists, paths, icons, hidden entries,
// choice lists and the selection messages.
#include "GraphTestSupport.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDPropertyP.h"
#include "Runtime/NotificationCenter.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "GraphView/TarnelobjectConnectionModule.h"

using namespace graph_test;
namespace CM = ConnectionAnswers;

namespace {

class ConnectionModuleTest : public GraphFixture {
protected:
    // "scoped name = value" of every set link, in list order.
    QStringList setLinks(DVDOID oid)
    {
        QStringList out;
        for (DVDConnectionProperty* link : CM::connectionProperties(*project, oid))
            if (CM::isSet(*link))
                out << CM::scopedNameInProject(*link, *project) + QStringLiteral(" = ") + CM::stringValue(*link);
        return out;
    }
    QStringList allNames(DVDOID oid)
    {
        QStringList out;
        for (DVDConnectionProperty* link : CM::connectionProperties(*project, oid))
            out << CM::scopedNameInProject(*link, *project);
        return out;
    }
};

} // namespace

// Each kind lists its own links and those of what it gathers, with scoped names.
TEST_F(ConnectionModuleTest, LinksPerKindWithScopedNames)
{
    const QStringList menu = allNames(p.mainMenu);
    EXPECT_TRUE(menu.contains("Main Menu:Pre Script")) << menu.join(", ").toStdString();
    EXPECT_TRUE(menu.contains("Main Menu:Play:Jump When Activated")) << menu.join(", ").toStdString();
    EXPECT_LT(menu.indexOf("Main Menu:Play:Jump When Activated"), menu.indexOf("Main Menu:Slides:Jump When Activated"))
        << "buttons in order, after the menu's own";
    EXPECT_LT(menu.indexOf("Main Menu:Return"), menu.indexOf("Main Menu:Play:Jump When Activated"));

    const QStringList track = allNames(p.track);
    EXPECT_TRUE(track.contains("Main:Jump When Finished")) << track.join(", ").toStdString();
    EXPECT_TRUE(track.contains("Main:Intro:End Jump"));
    EXPECT_TRUE(track.contains("Main:Intro:Extra:Jump When Activated")) << "a marker button's path holds its marker's";
    EXPECT_FALSE(track.contains("Main:Cut:End Jump")) << "a cell marker's jump is no link";
    EXPECT_LT(track.indexOf("Main:Intro:End Jump"), track.indexOf("Main:Intro:Extra:Jump When Activated"));
    EXPECT_LT(track.indexOf("Main:Jump When Finished"), track.indexOf("Main:Intro:End Jump")) << "own links first";

    const QStringList story = allNames(p.story);
    EXPECT_TRUE(story.contains("Short Cut:Story Prescript Target")) << story.join(", ").toStdString();
    EXPECT_EQ(story.filter(":End Jump").size(), 1) << "its entry's end jump";

    // The disc gathers every menu, slideshow, track and story, but no script.
    const QStringList disc = allNames(p.disc);
    for (const QStringList* part : {&menu, &track, &story})
        for (const QString& name : *part)
            EXPECT_TRUE(disc.contains(name)) << name.toStdString();
    EXPECT_TRUE(allNames(p.script).isEmpty()) << "a script's jumps are commands, not links";

    // The set links and their values as shown.
    const QStringList set = setLinks(p.track);
    EXPECT_EQ(set.filter("Main:Jump When Finished = ").size(), 1) << set.join(", ").toStdString();
    EXPECT_EQ(set.filter("Main:Pre Script = ").size(), 1);
    for (const QString& line : set)
        EXPECT_FALSE(line.contains("::")) << line.toStdString();
    for (DVDConnectionProperty* link : CM::connectionProperties(*project, p.mainMenu)) {
        if (!CM::isSet(*link)) {
            EXPECT_TRUE(CM::stringValue(*link).isNull()) << CM::name(*link).toStdString();
        }
    }

    // Value and setValue on a link.
    DVDConnectionProperty* jump = nullptr;
    for (DVDConnectionProperty* link : CM::connectionProperties(*project, p.backButton))
        if (CM::name(*link) == "Jump When Activated")
            jump = link;
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(CM::value(*jump), p.mainMenu);
    EXPECT_TRUE(CM::setValue(*jump, p.scenesMenu));
    EXPECT_EQ(CM::value(*jump), p.scenesMenu);
    EXPECT_EQ(CM::propertyWithName(*project, p.backButton, "JumpWhenActivated"), jump);
    EXPECT_EQ(CM::propertyWithName(*project, p.backButton, "NoSuchProperty"), nullptr);
    EXPECT_FALSE(CM::isConnectionProperty(*project, *CM::propertyWithName(*project, p.backButton, "Name")));
    EXPECT_TRUE(CM::isSet(*CM::propertyWithName(*project, p.backButton, "Name")));
}

// What a selection lists, paths and icons by kind.
TEST_F(ConnectionModuleTest, SelectionPathsAndIcons)
{
    struct Row {
        DVDOID oid;
        DVDOID effective;
        const char* path;
        int icon;
    };
    const Row rows[] = {
        {p.disc, p.disc, nullptr, 1},
        {p.mainMenu, p.mainMenu, "Main Menu", 3},
        {p.playButton, p.mainMenu, "Main Menu:Play", 19},
        {p.track, p.track, "Main", 5},
        {p.chapter, p.track, "Main:Intro", 21},
        {p.markerButton, p.chapter, "Main:Intro:Extra", 19},
        {p.slideshow, p.slideshow, "Holiday Pictures", 25},
        {p.story, p.story, "Short Cut", 6},
        {p.entry, p.entry, nullptr, 26},
        {p.script, p.script, "Start", 10},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CM::effectiveConnectionModuleSelection(*project, row.oid), row.effective) << row.oid;
        if (row.path) {
            EXPECT_EQ(CM::propertyPath(*project, row.oid), QString::fromLatin1(row.path));
        }
        EXPECT_EQ(CM::iconImageIndex(*project, row.oid), row.icon) << row.oid;
    }
    DVDMenuInterface(*project).setLayeredMenu(p.scenesMenu, true);
    drain();
    EXPECT_EQ(CM::iconImageIndex(*project, p.scenesMenu), 18);
    EXPECT_EQ(CM::iconAtom(), 0x140200u);

    // Hidden entries: tracks and stories everywhere, menus in the tree only.
    using A = CM::ChoiceListAsker;
    EXPECT_TRUE(CM::isSuppressedChoiceListItemForObject(*project, p.track, A::Menu));
    EXPECT_TRUE(CM::isSuppressedChoiceListItemForObject(*project, p.story, A::Tree));
    EXPECT_TRUE(CM::isSuppressedChoiceListItemForObject(*project, p.mainMenu, A::Tree));
    EXPECT_FALSE(CM::isSuppressedChoiceListItemForObject(*project, p.mainMenu, A::Menu));
    EXPECT_FALSE(CM::isSuppressedChoiceListItemForObject(*project, p.chapter, A::Tree));
    EXPECT_TRUE(CM::isTarget(p.chapter));

    // Class-id names.
    EXPECT_EQ(CM::stringForType(eDVDDisk_CLASSID), "eDVDDisk_CLASSID");
    EXPECT_EQ(CM::stringForType(0), "eTarnelobject_CLASSID");
    EXPECT_EQ(CM::stringForType(27), "eTarnelobjectArray_CLASSID");
    EXPECT_EQ(CM::stringForType(36), "eDVDMenu_CLASSID");
    EXPECT_EQ(CM::stringForType(52), "eDVDConnection_CLASSID");
    EXPECT_EQ(CM::stringForType(60), "eDVDPatchAsset_CLASSID");
    EXPECT_EQ(CM::stringForType(61), "?_CLASSID");
    EXPECT_EQ(CM::stringForType(-1), "?_CLASSID");
}

// Choice lists of the links: a jump list is a target when it is a composite, with children when it
// holds more than one item.
TEST_F(ConnectionModuleTest, ChoiceListsAndSelectionMessages)
{
    const DVDConnectionProperty* finished = nullptr;
    for (DVDConnectionProperty* link : CM::connectionProperties(*project, p.track))
        if (CM::name(*link) == "Jump When Finished")
            finished = link;
    ASSERT_NE(finished, nullptr);
    ASSERT_NE(finished->getChoiceList(), nullptr);
    const DVDChoiceList& list = *finished->getChoiceList();
    EXPECT_EQ(CM::isSuppressedChoiceListItem(list), !(CM::isTarget(list) || CM::hasChildren(list)));
    EXPECT_TRUE(CM::hasChildren(list)) << "the project's targets";

    static const SChoiceList kOne[] = {{0, "Only", "Only", 0}, {0, nullptr, nullptr, 0}};
    auto plain = DVDConstChoiceList::create(kOne, true);
    EXPECT_TRUE(CM::hasChildren(*plain));
    EXPECT_FALSE(CM::isTarget(*plain));
    EXPECT_EQ(CM::iconImageIndex(*plain), 13);
    auto single = DVDCompChoiceList::create({plain}, false);
    EXPECT_TRUE(CM::isTarget(*single));
    EXPECT_FALSE(CM::hasChildren(*single)) << "one item: no children";
    EXPECT_FALSE(CM::isSuppressedChoiceListItem(*single));
    auto two = DVDCompChoiceList::create({plain, plain}, false);
    EXPECT_TRUE(CM::hasChildren(*two)) << "two items";
    EXPECT_EQ(CM::iconImageIndex(*two), 3);

    // A "SelectedState" change (type 4, name 116) is a selection event; other changes are not.
    struct Named : DVDPropertyP {
        explicit Named(int32_t n) : nr(n) {}
        int32_t getPropertyType() const override { return 4; }
        int32_t getPropertyNameNumber() const override { return nr; }
        QVariant currentValueForMessage() const override { return 0u; }
        int32_t nr;
    };
    const std::tuple<int32_t, int32_t, bool> rows[] = {{4, 116, true}, {4, 101, false}, {5, 116, false}};
    for (const auto& [type, name, selection] : rows) {
        auto message = DVDMessage::createDVDMessage(type, 0, p.track);
        message->appendPropertyValue(std::make_shared<Named>(name));
        EXPECT_EQ(CM::isSelectionEventMessage(*message), selection) << type << " " << name;
        const Platform::Notification note{QStringLiteral("VEZITest"), nullptr,
                                          DVDMessageHelper::userInfoForMessage(*message)};
        EXPECT_EQ(CM::isSelectionEventNotification(note), selection) << type << " " << name;
    }
}
