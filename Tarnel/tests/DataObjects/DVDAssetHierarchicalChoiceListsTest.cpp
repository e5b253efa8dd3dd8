// Hierarchical lists over tracks with their markers, over assets by folder and over a menu's buttons.
#include "ChoiceListTestSupport.h"
#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDMarkerChoiceLists.h"

#include <gtest/gtest.h>

namespace {

QStringList flatNames(const DVDChoiceList& l)
{
    QStringList out;
    for (uint32_t i = 0; i < l.getNumItems(); ++i)
        out << l.getItemName(i);
    return out;
}

} // namespace

TEST(DVDTrackHCL, TracksWithTheirChapterMarkers)
{
    ChoiceDiscFixture f;
    const int chapters[] = {2, 0, 5};
    std::vector<TestTrack*> tracks;
    for (int t = 0; t < 3; ++t) {
        tracks.push_back(f.addTrack(QStringLiteral("T%1").arg(t + 1)));
        for (int c = 0; c < chapters[t]; ++c)
            tracks.back()->addMarker(QStringLiteral("C%1").arg(c + 1), true);
        tracks.back()->addMarker("Cell", false); // not a chapter: only in the all-markers list
    }
    DVDTrackHCL list(f.project.get(), false);
    EXPECT_EQ(list.getNumItems(), 3u + 7u);
    EXPECT_EQ(list.getNumItemsH(), 3u);
    EXPECT_TRUE(list.isJumpList());
    // Item 3 is the second track itself; its path is the track's name and "[Track]".
    EXPECT_EQ(list.getItemValue(3), tracks[1]->getID());
    EXPECT_EQ(list.getPathAtPosH(3), QStringList({"T2", "[Track]"}));
    EXPECT_EQ(list.getPathAtPosH(9).value(0), "T3");
    EXPECT_EQ(list.getPathAtPosH(9).value(1), "C5");
    for (uint32_t h = 0; h < 3; ++h) {
        EXPECT_TRUE(list.isHierarchItem(h)); // also the track without markers
        EXPECT_EQ(list.getItemNameH(h), tracks[h]->getName());
        EXPECT_EQ(list.getItemValueH(h), tracks[h]->getID());
        EXPECT_EQ(list.getItemIconH(h), 9u);
        EXPECT_EQ(list.getSubChoiceList(h), tracks[h]->getMarkerCL(true));
        EXPECT_EQ(list.getAnchorList(h), tracks[h]->getMarkerHCL(true));
    }
    EXPECT_EQ(list.getSubChoiceList(1)->getNumItems(), 1u);
    EXPECT_EQ(list.getItemValue(10), 0u);
    EXPECT_TRUE(list.getItemName(10).isNull());

    // All markers: one more per track.
    DVDTrackHCL all(f.project.get(), false, false);
    EXPECT_EQ(all.getNumItems(), 13u);
    // Slideshows: their own folder and icon.
    f.addTrack("S1", true);
    DVDTrackHCL slides(f.project.get(), true);
    EXPECT_EQ(slides.getNumItems(), 1u);
    EXPECT_EQ(slides.getItemIconH(0), 12u);
}

TEST(DVDAssetHCL, AudioAssetsBySubFolder)
{
    ChoiceDiscFixture f;
    DVDProject* p = f.project.get();
    ListObject* a1 = f.add(f.assets, eDVDAudioAsset_CLASSID, "A1");
    auto* sub = addListObject<TestAssetFolder>(p, f.assets, eDVDAssetFolder_CLASSID, "Sub").get();
    ListObject* a2 = f.add(sub, eDVDAudioAsset_CLASSID, "A2");
    f.add(sub, eDVDVideoAsset_CLASSID, "V1");
    auto* a3 = addListObject<TestAsset>(p, sub, eDVDAudioAsset_CLASSID, "A3").get();
    a3->ready = false;
    addListObject<TestAssetFolder>(p, f.assets, eDVDAssetFolder_CLASSID, "Empty");

    DVDAssetHCL audio(p, kAssetFilterAudio);
    EXPECT_TRUE(audio.isAssetList());
    ASSERT_EQ(audio.getNumItems(), 3u);
    EXPECT_EQ(flatNames(audio), QStringList({"A1", "A2", "A3"}));
    EXPECT_EQ(audio.getItemValue(0), a1->getID());
    EXPECT_EQ(audio.getItemValue(1), a2->getID());
    EXPECT_EQ(audio.getItemIcon(1), 18u);
    EXPECT_EQ(audio.getPName(1), a2->getRelRefName());
    EXPECT_TRUE(audio.isValid(1));
    EXPECT_FALSE(audio.isValid(2)); // listed, but not ready for use
    EXPECT_EQ(audio.getPathAtPosH(0), QStringList({"A1"}));
    EXPECT_EQ(audio.getPathAtPosH(2), QStringList({"Sub", "A3"}));

    // The asset, the sub-folder and the empty sub-folder.
    ASSERT_EQ(audio.getNumItemsH(), 3u);
    EXPECT_FALSE(audio.isHierarchItem(0));
    EXPECT_EQ(audio.getSubChoiceList(0), nullptr);
    EXPECT_TRUE(audio.isHierarchItem(1));
    EXPECT_EQ(audio.getItemIconH(1), 21u);
    EXPECT_TRUE(audio.isValidH(1));
    EXPECT_EQ(audio.getSubChoiceList(1), sub->getLocalAssetChoiceList(kAssetFilterAudio));
    EXPECT_EQ(audio.getAnchorList(1), sub->getLocalAssetChoiceListAnchor(kAssetFilterAudio));
    EXPECT_EQ(audio.getAnchorList(1)->getItemNameH(0), "Sub");
    EXPECT_EQ(audio.getSubChoiceList(2)->getNumItems(), 0u);

    // Video and stills: the video asset inside the sub-folder only.
    DVDAssetHCL video(p, kAssetFilterVideoAndStill);
    EXPECT_EQ(flatNames(video), QStringList({"V1"}));
    EXPECT_EQ(video.getNumItemsH(), 2u); // two folders, no direct asset
}

TEST(DVDAssetHCL, SubtitleFilterHasNoSubFolderLists)
{
    ChoiceDiscFixture f;
    DVDProject* p = f.project.get();
    ListObject* s1 = f.add(f.assets, eDVDSubtitleAsset_CLASSID, "S1");
    auto* sub = addListObject<TestAssetFolder>(p, f.assets, eDVDAssetFolder_CLASSID, "Sub").get();
    f.add(sub, eDVDSubtitleAsset_CLASSID, "S2");

    DVDAssetHCL subtitles(p, kAssetFilterSubtitle);
    ASSERT_EQ(subtitles.getNumItems(), 2u);
    EXPECT_EQ(subtitles.getItemValue(0), s1->getID());
    EXPECT_EQ(subtitles.getItemIcon(0), 20u);
    // Inside the sub-folder: no list of its own, so nothing is known of the item.
    EXPECT_TRUE(subtitles.getItemName(1).isNull());
    EXPECT_TRUE(subtitles.getPName(1).isNull());
    EXPECT_EQ(subtitles.getItemValue(1), 0u);
    EXPECT_EQ(subtitles.getItemIcon(1), 0u);
    EXPECT_FALSE(subtitles.isValid(1));
    ASSERT_EQ(subtitles.getNumItemsH(), 2u);
    EXPECT_TRUE(subtitles.isHierarchItem(1));
    EXPECT_EQ(subtitles.getSubChoiceList(1), nullptr);
    EXPECT_EQ(subtitles.getAnchorList(1), nullptr);
}

TEST(DVDAssetHCL, FilterTable)
{
    // Columns: asset types 1 to 5, then a folder and type 0.
    const struct {
        int32_t filter;
        const char* accepts;
    } cases[] = {{0, "10000--"}, {1, "01000--"}, {2, "00100--"}, {3, "00010--"},
                 {4, "10100--"}, {5, "11111--"}, {6, "00001--"}, {7, "00000--"}};
    for (const auto& c : cases) {
        const int32_t types[] = {1, 2, 3, 4, 5, 99, 0};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(DVDAssetFilterAccepts(c.filter, types[i]), c.accepts[i] == '1') << c.filter << " " << types[i];
    }
}

TEST(DVDButtonHCL, MenuNamePrefixesFlatNames)
{
    ChoiceDiscFixture f;
    TestMenu* menu = f.addMenu("Main");
    menu->addButton("Play");
    menu->addButton("Chapters");
    DVDButtonHCL list(menu->buttons);
    EXPECT_TRUE(list.isButtonList());
    EXPECT_EQ(flatNames(list), QStringList({"Main::Play", "Main::Chapters"}));
    EXPECT_EQ(list.getItemNameH(1), "Chapters");
    EXPECT_FALSE(list.isHierarchItem(0));
    EXPECT_EQ(list.getItemIcon(0), 15u);
}

namespace {
// A top asset folder that names its shape and patch folders.
class TopAssetFolder : public ListObject, public DVDShapeFoldersP {
public:
    Tarnelobject* getShapeAssetArray(int32_t type) const override
    {
        return type >= 0 && type < 6 ? shapes[type] : nullptr;
    }
    Tarnelobject* shapes[6] = {};
};
} // namespace

TEST(DVDShapeAssetHCL, ShapeFoldersChosenByType)
{
    auto project = DVDProject::createProject();
    auto disk = std::make_shared<ListObject>();
    disk->classID = eDVDDisk_CLASSID;
    disk->init(project.get(), "Disc", nullptr, false, false);
    project->setDVDDisk(disk);
    auto* top = addListObject<TopAssetFolder>(project.get(), disk.get(), eDVDAssetFolder_CLASSID, "Assets").get();
    auto* core = addListObject<TestAssetFolder>(project.get(), top, eDVDAssetFolder_CLASSID, "Core").get();
    core->folderType = DVDAssetArrayP::kFolderTypeStockShapes;
    auto* patches = addListObject<TestAssetFolder>(project.get(), top, eDVDAssetFolder_CLASSID, "Patches").get();
    top->shapes[0] = core;
    top->shapes[3] = patches;
    addListObject(project.get(), core, eDVDPictureAsset_CLASSID, "Star");
    addListObject(project.get(), core, eDVDVideoAsset_CLASSID, "Not a shape");
    addListObject(project.get(), patches, eDVDPatchAsset_CLASSID, "Wipe");
    addListObject(project.get(), patches, eDVDVideoAsset_CLASSID, "Clip");

    DVDShapeAssetHCL coreShapes(project.get(), 0); // still pictures only
    ASSERT_EQ(coreShapes.getNumItems(), 1u);
    // No stock name in the table: the stored name, never an empty entry; the path uses it too.
    EXPECT_EQ(coreShapes.getItemName(0), "Star");
    EXPECT_EQ(coreShapes.getPathAtPosH(0), QStringList({"Star"}));
    EXPECT_EQ(DVDShapeAssetHCL(project.get(), 3).getNumItems(), 2u); // patches: every kind
    EXPECT_EQ(DVDShapeAssetHCL(project.get(), 1).getNumItems(), 0u); // no folder
    EXPECT_EQ(DVDShapeAssetHCL(project.get(), 9).getNumItems(), 0u);
    // List 98: "not set" and a node per shape kind (core shapes hold one item, patches two).
    EXPECT_EQ(project->getChoiceList(98)->getNumItems(), 4u);
    EXPECT_EQ(project->getChoiceList(98)->getNumItemsH(), 5u);
    EXPECT_EQ(project->getChoiceList(98)->getItemNameH(1), "Core Shapes");
    Platform::EndOfTurnQueue::instance().drain();
}
