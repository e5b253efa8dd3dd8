#include "ChoiceListTestSupport.h"

#include "DataObjects/DVDHierarchicalChoiceList.h"
#include "DataObjects/DVDMarkerChoiceLists.h"

#include <gtest/gtest.h>

namespace {

const SChoiceList kFive[] = {{1, "A0", "a0", 1}, {2, "A1", "a1", 1}, {3, "A2", "a2", 1},
                             {4, "A3", "a3", 1}, {5, "A4", "a4", 1}, {0, nullptr, nullptr, 0}};
const SChoiceList kTwo[] = {{6, "B0", "b0", 2}, {7, "B1", "b1", 2}, {0, nullptr, nullptr, 0}};
const SChoiceList kWithDash[] = {{1, "One", "one", 0}, {2, "-", "-", 0}, {0, nullptr, nullptr, 0}};

// One row per entry of the hierarchical view: "name|pname|value|icon|node|valid|separator".
QStringList entriesH(const DVDChoiceList& list)
{
    QStringList out;
    for (uint32_t i = 0; i < list.getNumItemsH(); ++i)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(list.getItemNameH(i), list.getPNameH(i), QString::number(list.getItemValueH(i), 16))
                   .arg(list.getItemIconH(i))
                   .arg(list.isHierarchItem(i))
                   .arg(list.isValidH(i))
                   .arg(list.isSeparatorH(i));
    return out;
}

TEST(DVDHierarchicalChoiceList, NodeForwardsItsFlatViewAndIsOneEntry)
{
    const auto sub = DVDConstChoiceList::create(kFive);
    const auto node = DVDHierarchicalChoiceList::create("Letters", "letters", sub);

    EXPECT_EQ(node->getNumItems(), 5u);
    EXPECT_EQ(node->getItemName(3), "A3");
    EXPECT_EQ(node->getPName(3), "a3");
    EXPECT_EQ(node->getItemValue(4), 5u);
    EXPECT_EQ(node->findValue(3), 2u);
    EXPECT_EQ(node->findPName("A4", true), 4u);
    EXPECT_EQ(node->findItemName("A1", false), 1u);
    EXPECT_TRUE(node->valueIsInList(5));

    EXPECT_EQ(entriesH(*node), QStringList{"Letters|letters|fffffffffffffffe|0|1|1|0"});
    EXPECT_EQ(node->getItemValueH(7), DVDChoiceList::HIERARCH_NODE_VAL); // whatever index is asked
    EXPECT_EQ(node->getSubChoiceList(0), sub);
    EXPECT_EQ(node->getAnchorList(0), node);
    EXPECT_EQ(node->getPathAtPosH(2), (QStringList{"Letters", "A2"}));

    // The list number goes to the list inside.
    node->setDefaultListNr(23);
    EXPECT_EQ(sub->getDefaultListNr(), 23u);
    EXPECT_EQ(node->getDefaultListNr(), 23u);
}

TEST(DVDHierarchicalChoiceList, CompositeOfNodesWithSeparators)
{
    const auto a = DVDHierarchicalChoiceList::create("A", "a", DVDConstChoiceList::create(kFive));
    const auto b = DVDHierarchicalChoiceList::create("B", "b", DVDConstChoiceList::create(kTwo));
    const auto comp = DVDCompChoiceList::create({a, b}, true);

    EXPECT_EQ(comp->getNumItems(), 8u);
    EXPECT_EQ(comp->getNumItemsH(), 3u);
    EXPECT_EQ(entriesH(*comp), (QStringList{"A|a|fffffffffffffffe|0|1|1|0", "-|-|ffffffffffffffff|0|0|0|1",
                                            "B|b|fffffffffffffffe|0|1|1|0"}));
    // Flat: the separator is item 5 and may be chosen; in the H view it may not.
    EXPECT_TRUE(comp->isSeparator(5));
    EXPECT_TRUE(comp->isValid(5));
    EXPECT_FALSE(comp->isValidH(1));

    uint32_t slot = 0, sub = 0;
    ASSERT_TRUE(comp->getIndicesH(2, &slot, &sub));
    EXPECT_EQ(slot, 2u);
    EXPECT_EQ(sub, 0u);
    EXPECT_EQ(comp->getSubChoiceList(2), b->subChoiceList());
    EXPECT_EQ(comp->getAnchorList(2), b);
    EXPECT_EQ(comp->getSubChoiceList(1), nullptr);

    struct Path {
        uint32_t flat;
        QStringList path;
    };
    const Path paths[] = {{0, {"A", "A0"}}, {4, {"A", "A4"}}, {5, {}}, {6, {"B", "B0"}}, {7, {"B", "B1"}}, {8, {}}};
    for (const Path& p : paths)
        EXPECT_EQ(comp->getPathAtPosH(p.flat), p.path) << p.flat;

    // Past the end of the H view: nothing that can be chosen.
    EXPECT_TRUE(comp->getItemNameH(3).isNull());
    EXPECT_EQ(comp->getItemValueH(3), 0u);
    EXPECT_FALSE(comp->isValidH(3));
    EXPECT_TRUE(comp->isSeparatorH(3));
    EXPECT_FALSE(comp->isHierarchItem(3));
}

TEST(DVDHierarchicalChoiceList, PlainListsHaveAFlatHierarchy)
{
    const auto list = DVDConstChoiceList::create(kWithDash);
    EXPECT_EQ(list->getNumItemsH(), 2u);
    EXPECT_TRUE(list->isSeparator(1));
    EXPECT_FALSE(list->isSeparatorH(1)); // only separator slots of composites are H separators
    EXPECT_FALSE(list->isHierarchItem(0));
    EXPECT_EQ(list->getSubChoiceList(0), nullptr);
    EXPECT_EQ(list->getAnchorList(0), nullptr);
    EXPECT_EQ(list->getItemValueH(0), 1u);
    EXPECT_EQ(list->getPathAtPosH(0), QStringList{"One"});
}

TEST(DVDHierarchicalChoiceList, MenusWithTheirButtons)
{
    ChoiceDiscFixture f;
    const DVDMenuHCL menus(f.project.get());
    EXPECT_EQ(menus.getNumItems(), 0u);
    EXPECT_EQ(menus.getNumItemsH(), 0u);

    TestMenu* m1 = f.addMenu("Main");
    m1->addButton("Play");
    m1->addButton("Extras");
    TestMenu* m2 = f.addMenu("Scenes");
    m2->layered = true;
    const ListObject* back = m2->addButton("Back");

    EXPECT_EQ(menus.getNumItems(), 5u);
    // Whether there are more than k items, asked without counting them all, agrees with the count.
    for (uint32_t k = 0; k <= 6; ++k)
        EXPECT_EQ(menus.hasMoreItemsThan(k), k < 5u) << k;
    QStringList flat;
    for (uint32_t i = 0; i < menus.getNumItems(); ++i)
        flat << QStringLiteral("%1|%2|%3").arg(menus.getItemName(i), menus.getPName(i)).arg(menus.getItemIcon(i));
    EXPECT_EQ(flat, (QStringList{"Main|Menu \"Main\"|13", "Play|Button \"Play\" of Menu \"Main\"|15",
                                 "Extras|Button \"Extras\" of Menu \"Main\"|15", "Scenes|Menu \"Scenes\"|14",
                                 "Back|Button \"Back\" of Menu \"Scenes\"|15"}));
    EXPECT_EQ(menus.getItemValue(3), m2->getID());
    EXPECT_EQ(menus.getItemValue(4), back->getID());
    EXPECT_EQ(menus.findValue(back->getID()), 4u);
    EXPECT_TRUE(menus.isJumpList());
    EXPECT_TRUE(menus.getItemName(5).isNull());

    EXPECT_EQ(entriesH(menus), (QStringList{"Main|Menu \"Main\"|fffffffffffffffe|0|1|1|0",
                                            "Scenes|Menu \"Scenes\"|fffffffffffffffe|0|1|1|0"}));
    EXPECT_EQ(menus.getAnchorList(1), m2->getSingleMenuHCL());
    EXPECT_EQ(menus.getPathAtPosH(4), (QStringList{"Scenes", "Back"}));
    EXPECT_EQ(menus.getPathAtPosH(3), (QStringList{"Scenes", "[Menu]"}));
    EXPECT_TRUE(menus.getPathAtPosH(5).isEmpty());

    // Inside the submenu the menu itself is "[Menu]"; its flat name stays the menu's name.
    const auto sub = menus.getSubChoiceList(0);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getNumItemsH(), 3u);
    EXPECT_EQ(sub->getItemNameH(0), "[Menu]");
    EXPECT_EQ(sub->getPNameH(0), "Menu \"Main\"");
    EXPECT_EQ(sub->getItemValueH(0), m1->getID());
    EXPECT_EQ(sub->getItemName(0), "Main");
    EXPECT_TRUE(sub->isJumpList());
    EXPECT_FALSE(sub->isAssetList());
    EXPECT_TRUE(sub->isButtonList());

    // Read again on every call.
    m1->addButton("Credits");
    EXPECT_EQ(menus.getNumItems(), 6u);
    EXPECT_EQ(menus.getItemValue(4), m2->getID());
}

TEST(DVDHierarchicalChoiceList, TracksAndStories)
{
    ChoiceDiscFixture f;
    const DVDTrackAndStoryHCL list(f.project.get());
    EXPECT_EQ(list.getNumItems(), 0u);
    EXPECT_EQ(list.getNumItemsH(), 0u);

    TestTrack* t1 = f.addTrack("T1");
    const ListObject* chapter = t1->addMarker("C1", true);
    t1->addMarker("Other", false);
    TestStory* s1 = t1->addStory("S1");
    const ListObject* entry = s1->addEntry("E1");
    TestStory* s2 = t1->addStory("S2");
    TestTrack* t2 = f.addTrack("T2");

    // Flat: T1, C1 | S1, E1 | S2 | T2.
    EXPECT_EQ(list.getNumItems(), 6u);
    const uint64_t values[] = {t1->getID(), chapter->getID(), s1->getID(), entry->getID(), s2->getID(), t2->getID()};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(list.getItemValue(i), values[i]) << i;
    EXPECT_EQ(list.getItemName(1), "T1::C1");
    EXPECT_EQ(list.getItemIcon(3), 24u);
    EXPECT_EQ(list.getPName(3), "StoryEntry \"E1\" of Story \"S1\" of Track \"T1\"");
    uint32_t sub = 99;
    EXPECT_EQ(list.findChoiceList(3, &sub), s1->getStoryEntryCL());
    EXPECT_EQ(sub, 1u);
    EXPECT_EQ(list.findChoiceList(6, &sub), nullptr);
    EXPECT_EQ(list.getItemValue(6), 0u);

    // Hierarchical: T1, S1, S2, T2, every one a node with icon 9.
    EXPECT_EQ(entriesH(list),
              (QStringList{QStringLiteral("T1|Track \"T1\"|%1|9|1|1|0").arg(t1->getID(), 0, 16),
                           QStringLiteral("T1::S1|Story \"S1\"|%1|9|1|1|0").arg(s1->getID(), 0, 16),
                           QStringLiteral("T1::S2|Story \"S2\"|%1|9|1|1|0").arg(s2->getID(), 0, 16),
                           QStringLiteral("T2|Track \"T2\"|%1|9|1|1|0").arg(t2->getID(), 0, 16)}));
    EXPECT_EQ(list.findItemObjectH(2), s2);
    EXPECT_EQ(list.getAnchorList(0), t1->getChapterMarkerHCL());
    EXPECT_EQ(list.getSubChoiceList(0), t1->getChapterMarkerCL());
    EXPECT_EQ(list.getAnchorList(1), s1->getStoryEntryHCL());
    EXPECT_EQ(list.getSubChoiceList(1), s1->getStoryEntryCL());
    EXPECT_EQ(list.getAnchorList(4), nullptr);
    EXPECT_EQ(list.getItemIconH(4), 0u);

    // Paths are the item's hierarchical name in its own list.
    EXPECT_EQ(list.getPathAtPosH(0), QStringList{"[Track]"});
    EXPECT_EQ(list.getPathAtPosH(1), QStringList{"C1"});
    EXPECT_EQ(list.getPathAtPosH(2), QStringList{"[Story]"});
    EXPECT_EQ(list.getPathAtPosH(3), QStringList{"E1"});
    EXPECT_TRUE(list.getPathAtPosH(6).isEmpty());
}

TEST(DVDHierarchicalChoiceList, SingleTrackAndStoryNodes)
{
    ChoiceDiscFixture f;
    TestTrack* track = f.addTrack("Feature");
    track->addMarker("Start", false);
    track->addMarker("Chapter", true);
    TestStory* story = track->addStory("Cut");
    story->addEntry("Scene");

    const auto chapters = track->getChapterMarkerHCL();
    EXPECT_EQ(chapters, track->getMarkerHCL(true));
    EXPECT_EQ(chapters->getNumItems(), 2u);
    EXPECT_EQ(track->getMarkerHCL(false)->getNumItems(), 3u);
    EXPECT_EQ(entriesH(*chapters), (QStringList{"Feature|Track \"Feature\"|fffffffffffffffe|0|1|1|0"}));
    EXPECT_EQ(chapters->getPathAtPosH(1), (QStringList{"Feature", "Chapter"}));
    EXPECT_EQ(chapters->getPathAtPosH(0), (QStringList{"Feature", "[Track]"}));
    EXPECT_TRUE(chapters->isJumpList());

    const auto entries = story->getStoryEntryHCL();
    EXPECT_EQ(entries->getNumItems(), 2u);
    EXPECT_EQ(entries->getItemNameH(0), "Feature::Cut");
    EXPECT_EQ(entries->getPNameH(0), "Story \"Cut\"");
    EXPECT_EQ(entries->getPathAtPosH(1), (QStringList{"Feature::Cut", "Scene"}));
    EXPECT_TRUE(entries->isJumpList()); // the node is, though the entry list is not
    EXPECT_FALSE(entries->subChoiceList()->isJumpList());

    // A composite of a single-track node and a plain list: one H entry for the whole track.
    const auto comp = DVDCompChoiceList::create({chapters, DVDConstChoiceList::create(kTwo)}, true);
    EXPECT_EQ(comp->getNumItems(), 5u);
    EXPECT_EQ(comp->getNumItemsH(), 4u);
    EXPECT_EQ(comp->getPathAtPosH(1), (QStringList{"Feature", "Chapter"}));
    EXPECT_EQ(comp->getPathAtPosH(4), QStringList{"B1"});
}

} // namespace
